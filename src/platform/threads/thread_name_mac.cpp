#include "platform/threads/thread_name.h"

#include <pthread.h>

namespace talvero::platform {

void set_current_thread_name(const std::string& name) noexcept
{
    pthread_setname_np(name.c_str()); // names the calling thread only
}

} // namespace talvero::platform
