#pragma once

#include "platform/audio/direction.h"

#include <string>

namespace talvero::platform {

// Whether the device behind one of the audio library's devices (its name
// without the host API) is still there. A sound server moves the streams of
// a device that goes to another one, so that a stream that still runs
// proves nothing: false when the device plays into or records from a
// sound-server device that the server no longer has; true when it is there
// or when that cannot be told (no sound server behind it, or none answers).
[[nodiscard]] bool device_present(const std::string& device_name, Direction direction);

// Whether the sound server behind one of the audio library's devices still
// answers: true when it does or when the device has none behind it.
[[nodiscard]] bool sound_server_answers(const std::string& device_name);

} // namespace talvero::platform
