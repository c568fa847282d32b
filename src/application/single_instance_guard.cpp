#include "application/single_instance_guard.h"

#include "common/config.h"

#include <QString>

namespace talvero::application {

namespace {

QString key_with(const char* suffix)
{
    return QString::fromUtf8(APP_NAME.data(), static_cast<qsizetype>(APP_NAME.size()))
        + QLatin1String(suffix);
}

// A System V segment outlives a crashed or killed holder. Attaching and
// detaching once removes a segment that no process holds any more; a segment
// that another process holds stays, and the second attach finds it.
bool held_by_another_process(QSharedMemory& shared_memory)
{
    if (shared_memory.attach()) {
        shared_memory.detach();
    }
    return shared_memory.attach();
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard()
    : semaphore_(key_with("_semaphore"), 1, QSystemSemaphore::Open)
    , shared_memory_(key_with("_shared_memory"))
{
    semaphore_.acquire();
    is_running_ = held_by_another_process(shared_memory_);
    if (!is_running_ && !shared_memory_.create(1) && shared_memory_.error() == QSharedMemory::AlreadyExists) {
        // A left-over segment whose key file was deleted cannot be attached
        // until create() has made the file again: clear it now.
        is_running_ = held_by_another_process(shared_memory_);
        if (!is_running_) {
            // Not tested: an instance that can neither attach nor create still runs.
            static_cast<void>(shared_memory_.create(1));
        }
    }
    semaphore_.release();
}

} // namespace talvero::application
