#include "common/paths.h"

#include "common/config.h"

#include <cstdlib>

#include <sys/stat.h>

namespace talvero::platform {

namespace {

std::filesystem::path xdg_state_home()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
        return state;
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "") / ".local" / "state";
}

} // namespace

std::filesystem::path log_folder()
{
    return xdg_state_home() / std::string(APP_NAME) / "log";
}

void keep_created_files_private()
{
    ::umask(S_IRWXG | S_IRWXO);
}

std::filesystem::path program_folder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

std::string_view search_path_separator()
{
    return ":";
}

} // namespace talvero::platform
