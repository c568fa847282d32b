#pragma once

#include <QString>

namespace talvero::application {

// The resource of the window icon, in a format that the platform's Qt reads
// quickly: a PNG, or the Apple icon image on macOS. One definition per
// platform.
[[nodiscard]] QString window_icon_resource();

} // namespace talvero::application
