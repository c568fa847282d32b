#pragma once

#include <filesystem>
#include <string_view>

namespace talvero::platform {

// The per-user log folder of the platform's convention for the company and
// application. Naming it does not create it.
[[nodiscard]] std::filesystem::path log_folder();

// The folder that holds the program file.
[[nodiscard]] std::filesystem::path program_folder();

// From here on the files and folders that this process creates are its
// user's alone (files 0600, folders 0700): the log, the settings that hold the
// e-mail address, the cache. Windows keeps the per-user folders private
// already; there it does nothing.
void keep_created_files_private();

// Separates the entries of the executable search path "PATH".
[[nodiscard]] std::string_view search_path_separator();

} // namespace talvero::platform
