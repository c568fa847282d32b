#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvero::audio {

// Which of the program's audio devices a fault concerns.
enum class DeviceRole { microphone, monitor, virtual_device };

// The user's text for a device that stopped working during a conversion,
// naming it by its qualified name without the host API.
[[nodiscard]] std::string device_fault_text(
    DeviceRole role, const std::optional<std::string>& qualified_name);

} // namespace talvero::audio
