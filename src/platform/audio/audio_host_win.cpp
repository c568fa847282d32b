#include "platform/audio/audio_host.h"

namespace talvero::platform {

std::optional<std::string> preferred_host_api()
{
    return "Windows WASAPI";
}

std::optional<std::string> virtual_device_name()
{
    return "TalveroAudioDevice Output (TalveroAI Virtual Device), Windows WASAPI";
}

// WASAPI probes quietly.
QuietDeviceProbe::QuietDeviceProbe() = default;
QuietDeviceProbe::~QuietDeviceProbe() = default;

} // namespace talvero::platform
