#include "application/single_instance_guard.h"

#include "common/config.h"

#include <QString>

namespace talvero::app {

namespace {

QString key_with(const char* suffix)
{
    return QString::fromUtf8(APP_NAME.data(), static_cast<qsizetype>(APP_NAME.size()))
        + QLatin1String(suffix);
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard()
    : semaphore_(key_with("_semaphore"), 1, QSystemSemaphore::Open)
    , shared_memory_(key_with("_shared_memory"))
{
    semaphore_.acquire();
    // A System V segment outlives a crashed or killed holder. Attaching and
    // detaching once removes a segment that no process holds any more, and
    // leaves one that a running instance holds.
    if (shared_memory_.attach()) {
        shared_memory_.detach();
    }
    if (shared_memory_.attach()) {
        is_running_ = true;
    } else {
        // Not tested: an instance that can neither attach nor create still runs.
        static_cast<void>(shared_memory_.create(1));
    }
    semaphore_.release();
}

} // namespace talvero::app
