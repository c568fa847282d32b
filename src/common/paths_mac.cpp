#include "common/paths.h"

#include "common/config.h"

#include <mach-o/dyld.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>

namespace talvero::platform {

std::filesystem::path log_folder()
{
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "") / "Library" / "Logs" / std::string(APP_NAME);
}

void keep_created_files_private()
{
    ::umask(S_IRWXG | S_IRWXO);
}

std::filesystem::path program_folder()
{
    std::uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> name(size + 1);
    if (_NSGetExecutablePath(name.data(), &size) != 0) {
        throw std::runtime_error("The program file's name is unknown");
    }
    return std::filesystem::canonical(name.data()).parent_path();
}

std::string_view search_path_separator()
{
    return ":";
}

} // namespace talvero::platform
