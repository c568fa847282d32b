#include "application/bounded_wait.h"

#include "common/utils.h"

#include <QDeadlineTimer>

namespace talvero::application {

bool wait_for_end(QThread& thread, const char* what, std::chrono::milliseconds bound)
{
    if (thread.wait(QDeadlineTimer(bound))) {
        return true;
    }
    SPDLOG_LOGGER_ERROR(get_logger("application"), "The {} did not end within {} ms", what, bound.count());
    return false;
}

} // namespace talvero::application
