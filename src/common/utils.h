#pragma once

#include <spdlog/spdlog.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace talvero {

// The logger of one module ("application", "audio.frontend", ...). Its records
// go to the outputs that init_logging installs, at level INFO and above.
// Log with the SPDLOG_LOGGER_* macros so that records carry their line.
[[nodiscard]] std::shared_ptr<spdlog::logger> get_logger(const std::string& name);

// Sends every record of INFO and above to standard output and to
// "talvero.log" in the per-user log folder, rolled over daily with seven old
// files kept. Throws when the folder or the file cannot be created; nothing is
// installed then.
void init_logging();

// init_logging with the log file in `log_folder`.
void init_logging(const std::filesystem::path& log_folder);

// In the installed build, puts the program's media-library folder at the
// front of "PATH"; otherwise does nothing.
void add_av_libs_to_path();

// Puts `folder` at the front of the executable search path "PATH".
void prepend_to_search_path(const std::filesystem::path& folder);

// Text that a server sent, made fit for an error text: at most
// `largest_bytes` of it, printable ASCII only (other bytes become '?'), and
// "..." when it was cut.
[[nodiscard]] std::string quoted_prefix(std::string_view text, std::size_t largest_bytes);

} // namespace talvero
