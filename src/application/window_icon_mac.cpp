/*
 * Supplies the macOS definition, a path into Qt's compiled-in resources.
 */
#include "application/window_icon.h"

namespace talvero::application {

std::string_view window_icon_resource()
{
    return ":/images/talvero-app_icon.icns";
}

} // namespace talvero::application
