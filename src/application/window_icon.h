#pragma once

#include <string_view>

namespace talvero::application {

// The resource of the window icon, in a format that the platform's Qt reads
// quickly: a PNG, or the Apple icon image on macOS. One definition per
// platform. Free of Qt, as every per-platform piece is.
[[nodiscard]] std::string_view window_icon_resource();

} // namespace talvero::application
