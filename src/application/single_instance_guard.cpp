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

// Tests for a running instance and, when there is none, creates the segment
// that marks this one, all while holding the semaphore.
bool test_and_mark(QSystemSemaphore& semaphore, QSharedMemory& shared_memory)
{
    semaphore.acquire();
    bool is_running = held_by_another_process(shared_memory);
    if (!is_running && !shared_memory.create(1) && shared_memory.error() == QSharedMemory::AlreadyExists) {
        // A left-over segment whose key file was deleted cannot be attached
        // until create() has made the file again: clear it now.
        is_running = held_by_another_process(shared_memory);
        if (!is_running) {
            // Not tested: an instance that can neither attach nor create still runs.
            static_cast<void>(shared_memory.create(1));
        }
    }
    semaphore.release();
    return is_running;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard()
    : semaphore_(key_with("_semaphore"), 1, QSystemSemaphore::Open)
    , shared_memory_(key_with("_shared_memory"))
    , is_running_(test_and_mark(semaphore_, shared_memory_))
{
}

} // namespace talvero::application
