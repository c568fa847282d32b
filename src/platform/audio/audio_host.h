#pragma once

#include <optional>
#include <string>

namespace talvero::platform {

// The host API whose devices the program lists; no value means PortAudio's
// default host API.
[[nodiscard]] std::optional<std::string> preferred_host_api();

// The qualified name (device, ", ", host API) of the virtual audio device that
// other programs take as their microphone; no value where the platform has none.
[[nodiscard]] std::optional<std::string> virtual_device_name();

// Keeps the sound libraries under PortAudio from printing their probing noise
// (every absent card and sound server) on standard error while it lives; real
// errors reach standard error again once it is gone.
class QuietDeviceProbe {
public:
    QuietDeviceProbe();
    ~QuietDeviceProbe();
    QuietDeviceProbe(const QuietDeviceProbe&) = delete;
    QuietDeviceProbe& operator=(const QuietDeviceProbe&) = delete;
};

} // namespace talvero::platform
