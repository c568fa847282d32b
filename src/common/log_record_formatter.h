#pragma once

#include <spdlog/formatter.h>

#include <memory>

namespace talvero {

// The "detailed" record format of both log outputs:
// "2023-07-24 10:15:30,123 - INFO - application:42 - message", local time.
[[nodiscard]] std::unique_ptr<spdlog::formatter> make_log_record_formatter();

} // namespace talvero
