#pragma once

#include <memory>

namespace talvero::application {

// Tells whether another instance of the program runs for this user, and marks
// this one as running for as long as the guard lives (keep it for the whole
// run). Of two instances started together exactly one becomes the running
// one. Another user's instance, or anything another user leaves behind,
// neither blocks nor holds up the start; an instance of this user that was
// killed does not block it either.
//
// Linux and macOS: a lock on a file in the user's own runtime folder (on
// Linux one that the user owns with mode 0700), which the system drops with
// the process. Windows: a named
// shared-memory segment, tested under a named semaphore, in the session's own
// kernel namespace.
class SingleInstanceGuard {
public:
    SingleInstanceGuard();
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard(SingleInstanceGuard&&) = delete;
    SingleInstanceGuard& operator=(SingleInstanceGuard&&) = delete;

    [[nodiscard]] bool is_running() const noexcept;

private:
    class Mark;
    std::unique_ptr<Mark> mark_;
};

} // namespace talvero::application
