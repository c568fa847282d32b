/*
 * Turns PortAudio's host APIs and devices into plain records, and asks it whether a format would
 * be accepted. PortAudio returns a negative error code in place of a count or an index, so those
 * results pass through throw_on_portaudio_error before use; check_format hands its code back
 * instead, for the caller to judge. PortAudio's global indices tie the lists together: the numbers
 * in a host API's record are those that devices() gives its records.
 */
#include "platform/audio/portaudio_catalog.h"

#include "platform/audio/portaudio_error.h"

namespace talvero::platform {

std::vector<HostApiRecord> PortAudioCatalog::host_apis() const
{
    const PaHostApiIndex count = Pa_GetHostApiCount();
    throw_on_portaudio_error(count);
    std::vector<HostApiRecord> apis;
    for (PaHostApiIndex api = 0; api < count; ++api) {
        const PaHostApiInfo* info = Pa_GetHostApiInfo(api);
        HostApiRecord record{info->name, {}, info->defaultInputDevice, info->defaultOutputDevice};
        for (int position = 0; position < info->deviceCount; ++position) {
            // PortAudio numbers the devices of a host API from 0 within that API; this turns the
            // position into the global index.
            record.devices.push_back(Pa_HostApiDeviceIndexToDeviceIndex(api, position));
        }
        apis.push_back(std::move(record));
    }
    return apis;
}

int PortAudioCatalog::default_host_api() const
{
    const PaHostApiIndex api = Pa_GetDefaultHostApi();
    throw_on_portaudio_error(api);
    return api;
}

std::vector<DeviceRecord> PortAudioCatalog::devices() const
{
    const PaDeviceIndex count = Pa_GetDeviceCount();
    throw_on_portaudio_error(count);
    std::vector<DeviceRecord> records;
    for (PaDeviceIndex device = 0; device < count; ++device) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        records.push_back({device, info->name, info->hostApi, info->maxInputChannels, info->maxOutputChannels,
            info->defaultSampleRate, info->defaultHighInputLatency, info->defaultHighOutputLatency});
    }
    return records;
}

PaError PortAudioCatalog::check_format(const FormatQuery& query) const
{
    const PaStreamParameters parameters{
        query.device, query.channels, paFloat32, query.suggested_latency_s, nullptr};
    const bool input = query.direction == Direction::input;
    // Exactly one side is passed and the other is null, so the answer is for a stream of one
    // direction.
    const PaError result = Pa_IsFormatSupported(
        input ? &parameters : nullptr, input ? nullptr : &parameters, query.samplerate_hz);
    return result == paFormatIsSupported ? paNoError : result;
}

std::string PortAudioCatalog::error_text(PaError code) const
{
    return describe_portaudio_error(code);
}

} // namespace talvero::platform
