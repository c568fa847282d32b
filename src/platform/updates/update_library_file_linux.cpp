#include "platform/updates/update_library.h"

namespace talvero::platform {

std::filesystem::path update_library_file_name()
{
    return "libwinsparkle.so";
}

} // namespace talvero::platform
