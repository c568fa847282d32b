#include "application/bounded_wait.h"

#include "common/utils.h"
#include "platform/tasks/handover.h"

#include <QDeadlineTimer>

namespace talvero::application {

bool wait_for_end(QThread& thread, const char* what, std::chrono::milliseconds bound)
{
    if (thread.wait(QDeadlineTimer(bound))) {
        // wait() orders the thread's work before this by a lock inside Qt
        // that ThreadSanitizer does not see when it returns by its fast path.
        platform::handover_acquire(&thread);
        return true;
    }
    SPDLOG_LOGGER_ERROR(get_logger("application"), "The {} did not end within {} ms", what, bound.count());
    return false;
}

} // namespace talvero::application
