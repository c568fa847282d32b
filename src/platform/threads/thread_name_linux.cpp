#include "platform/threads/thread_name.h"

#include <pthread.h>

#include <array>

namespace talvero::platform {

void set_current_thread_name(const std::string& name) noexcept
{
    std::array<char, 16> shortened{}; // the kernel's limit, with the terminator
    name.copy(shortened.data(), shortened.size() - 1);
    pthread_setname_np(pthread_self(), shortened.data());
}

} // namespace talvero::platform
