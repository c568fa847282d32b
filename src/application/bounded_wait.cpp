#include "application/bounded_wait.h"

#include "common/utils.h"

#include <QDeadlineTimer>

namespace talvero::application {

bool wait_for_end(QThread& thread, const char* what)
{
    if (thread.wait(QDeadlineTimer(worker_end_wait))) {
        return true;
    }
    SPDLOG_LOGGER_ERROR(get_logger("application"), "The {} did not end within {} s", what,
        std::chrono::seconds(worker_end_wait).count());
    return false;
}

} // namespace talvero::application
