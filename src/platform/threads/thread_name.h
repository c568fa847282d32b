#pragma once

#include <string>

namespace talvero::platform {

// Names the calling thread for debuggers, profilers and the system's
// thread lists. Linux keeps the first 15 bytes of the name.
void set_current_thread_name(const std::string& name) noexcept;

} // namespace talvero::platform
