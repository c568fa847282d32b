#include "platform/updates/update_library.h"

namespace talvero::platform {

std::filesystem::path update_library_file_name()
{
    return "libwinsparkle.dylib";
}

} // namespace talvero::platform
