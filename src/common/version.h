#pragma once

#include <string_view>

namespace talvero {

// Four numbers joined by "."; the same as the program file's version record.
inline constexpr std::string_view APP_VERSION = "0.1.0.0";

} // namespace talvero
