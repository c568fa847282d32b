#include "platform/capture/capture_input.h"

#include <regex>

namespace talvero::capture {

// PortAudio names a hardware device "Card: Device (hw:C,D)", and a PCM of
// the ALSA configuration ("pulse", "default", a PCM of ~/.asoundrc) by its
// id. The first is opened as "plughw:C,D", which converts the rate; the
// device part is optional because a caller that cuts the name at its first
// comma leaves "(hw:C".
CaptureInput capture_input_for_device(std::string_view device_name)
{
    static const std::regex hardware(R"(\(hw:(\d+)(?:,(\d+))?)");
    const std::string name(device_name);
    std::smatch match;
    if (std::regex_search(name, match, hardware)) {
        const std::string device = match[2].matched ? match[2].str() : std::string("0");
        return CaptureInput{"alsa", "plughw:" + match[1].str() + "," + device};
    }
    return CaptureInput{"alsa", name};
}

} // namespace talvero::capture
