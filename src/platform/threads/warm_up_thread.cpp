#include "platform/threads/warm_up_thread.h"

#include "common/failure_boundary.h"
#include "platform/threads/thread_name.h"

#include <utility>

namespace talvero::platform {

WarmUpThread::WarmUpThread(std::string name, std::string what, std::function<void()> work)
    : thread_([this, name = std::move(name), what = std::move(what), work = std::move(work)] {
        set_current_thread_name(name);
        at_failure_boundary(what, work);
        finished_.store(true);
    })
{
}

} // namespace talvero::platform
