#include "application/window_icon.h"

namespace talvero::application {

QString window_icon_resource()
{
    return QStringLiteral(":/images/talvero-app_icon.icns");
}

} // namespace talvero::application
