#include "platform/audio/audio_host.h"

namespace talvero::platform {

std::optional<std::string> preferred_host_api()
{
    return std::nullopt;
}

std::optional<std::string> virtual_device_name()
{
    return "TalveroAudioDevice, Core Audio";
}

// Core Audio probes quietly.
QuietDeviceProbe::QuietDeviceProbe() = default;
QuietDeviceProbe::~QuietDeviceProbe() = default;

} // namespace talvero::platform
