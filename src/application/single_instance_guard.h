#pragma once

#include <QSharedMemory>
#include <QSystemSemaphore>

namespace talvero::application {

// Tells whether another instance of the program runs for this user. The
// first instance holds a one-byte shared-memory segment until its process
// ends; the test and the creation are serialised between processes by a
// system semaphore, so that of two instances started together exactly one
// becomes the running one. Keep the guard alive for the whole run.
class SingleInstanceGuard {
public:
    SingleInstanceGuard();

    [[nodiscard]] bool is_running() const noexcept { return is_running_; }

private:
    QSystemSemaphore semaphore_;
    QSharedMemory shared_memory_;
    bool is_running_;
};

} // namespace talvero::application
