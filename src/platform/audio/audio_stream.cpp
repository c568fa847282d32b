#include "platform/audio/audio_stream.h"

#include "platform/audio/portaudio_error.h"

namespace talvero::platform {

int library_default_device(Direction direction)
{
    const PaDeviceIndex device
        = direction == Direction::input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
    if (device == paNoDevice) {
        throw PortAudioError(paDeviceUnavailable);
    }
    return device;
}

bool has_library_default_device(Direction direction)
{
    return (direction == Direction::input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice())
        != paNoDevice;
}

AudioStream::AudioStream(const StreamRequest& request, PaStreamCallback* callback,
    PaStreamFinishedCallback* finished, void* user_data)
{
    const PaStreamParameters parameters{
        request.device, request.channels, request.format, request.suggested_latency_s, nullptr};
    const bool input = request.direction == Direction::input;
    PaStream* stream = nullptr;
    throw_on_portaudio_error(
        Pa_OpenStream(&stream, input ? &parameters : nullptr, input ? nullptr : &parameters,
            request.samplerate_hz, request.frames_per_buffer, paNoFlag, callback, user_data));
    stream_.reset(stream);
    throw_on_portaudio_error(Pa_SetStreamFinishedCallback(stream, finished));
}

void AudioStream::start()
{
    if (stream_ == nullptr) {
        throw PortAudioError(paBadStreamPtr);
    }
    if (Pa_IsStreamActive(stream_.get()) == 1) {
        return;
    }
    const PaError result = Pa_StartStream(stream_.get());
    if (result != paStreamIsNotStopped) {
        throw_on_portaudio_error(result);
    }
}

void AudioStream::stop() noexcept
{
    if (stream_ != nullptr && Pa_IsStreamStopped(stream_.get()) == 0) {
        Pa_StopStream(stream_.get());
    }
}

void AudioStream::close() noexcept
{
    stream_.reset();
}

bool AudioStream::is_running() const noexcept
{
    return stream_ != nullptr && Pa_IsStreamActive(stream_.get()) == 1;
}

} // namespace talvero::platform
