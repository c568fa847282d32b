#include "platform/capture/capture_input.h"

#include "platform/capture/sound_server_source.h"

#include <regex>

namespace talvero::capture {

// PortAudio names a hardware device "Card: Device (hw:C,D)", and a PCM of
// the ALSA configuration ("pulse", "default", a PCM of ~/.asoundrc) by its
// id. The first is opened as "plughw:C,D", which converts the rate; the
// device part is optional because a caller that cuts the name at its first
// comma leaves "(hw:C".
//
// A PCM on a sound server is read with FFmpeg's own client of that server:
// through ALSA, FFmpeg asks for the smallest period the plugin allows, and
// the server then wakes the capture about 190 times a second; its own
// client lets the reader choose the size of a read.
CaptureInput capture_input_for_device(std::string_view device_name)
{
    static const std::regex hardware(R"(\(hw:(\d+)(?:,(\d+))?)");
    const std::string name(device_name);
    std::smatch match;
    if (std::regex_search(name, match, hardware)) {
        const std::string device = match[2].matched ? match[2].str() : std::string("0");
        return CaptureInput{"alsa", "plughw:" + match[1].str() + "," + device, {}, std::nullopt};
    }
    if (const auto source = sound_server_source(name)) {
        CaptureInput input{"pulse", source->source, {{"channels", "1"}}, "fragment_size"};
        if (source->server) {
            input.options.emplace_back("server", *source->server);
        }
        return input;
    }
    return CaptureInput{"alsa", name, {}, std::nullopt};
}

} // namespace talvero::capture
