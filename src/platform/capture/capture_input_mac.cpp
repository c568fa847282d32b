/*
 * Finds the AVFoundation index of a microphone by its description and builds the FFmpeg input from
 * it, since the audio library's name for a device is matched here against FFmpeg's own list.
 */
#include "platform/capture/capture_input.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

namespace talvero::capture {

namespace {

// The index of the AVFoundation audio source with that description: the
// text between the first "[" and "]" of its name; "0" when none matches.
std::string audio_source_index(std::string_view device_name)
{
    avdevice_register_all();
    const AVInputFormat* format = av_find_input_format("avfoundation");
    AVDeviceInfoList* sources = nullptr;
    std::string index = "0";
    if (format != nullptr && avdevice_list_input_sources(format, nullptr, nullptr, &sources) >= 0) {
        for (int i = 0; i < sources->nb_devices; ++i) {
            const AVDeviceInfo* source = sources->devices[i];
            if (source->device_description != nullptr && device_name == source->device_description) {
                const std::string_view name = source->device_name;
                // For a name such as "[1] Mic", open is 0 and close is 2, so the text taken is
                // "1". Without a "[" the second search starts at npos and finds nothing, and the
                // index stays "0".
                const auto open = name.find('[');
                const auto close = name.find(']', open);
                if (open != std::string_view::npos && close != std::string_view::npos) {
                    index = std::string(name.substr(open + 1, close - open - 1));
                }
                break;
            }
        }
    }
    avdevice_free_list_devices(&sources);
    return index;
}

} // namespace

CaptureInput capture_input_for_device(std::string_view device_name)
{
    // AVFoundation inputs are written "video:audio"; nothing before the colon means that no video
    // is opened.
    return CaptureInput{"avfoundation", ":" + audio_source_index(device_name), {}, std::nullopt};
}

} // namespace talvero::capture
