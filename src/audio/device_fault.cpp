/*
 * Builds the sentence shown to the user when an audio device fails: the role picks the subject,
 * and the device's name without its host API follows in quotes when one is known.
 */
#include "audio/device_fault.h"

namespace talvero::audio {

namespace {

std::string_view role_text(DeviceRole role)
{
    switch (role) {
    case DeviceRole::microphone: return "The microphone";
    case DeviceRole::monitor: return "The output device";
    case DeviceRole::virtual_device: return "The virtual audio device";
    }
    // Reached only by a value outside the enumerators.
    return "The audio device";
}

std::string_view device_part(std::string_view qualified_name)
{
    // The last separator counts, since a device name may hold commas itself: "USB Mic, Front,
    // ALSA" gives "USB Mic, Front".
    const auto separator = qualified_name.rfind(", ");
    return separator == std::string_view::npos ? qualified_name : qualified_name.substr(0, separator);
}

} // namespace

std::string device_fault_text(DeviceRole role, const std::optional<std::string>& qualified_name)
{
    std::string text(role_text(role));
    if (qualified_name) {
        text += " \"";
        text += device_part(*qualified_name);
        text += '"';
    }
    return text + " stopped working or is gone";
}

} // namespace talvero::audio
