#pragma once

namespace talvero::platform {

// Which way a device or stream carries audio.
enum class Direction { input, output };

} // namespace talvero::platform
