#pragma once

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <mutex>

class QEventLoop;
class QObject;

namespace talvero::platform {

// The event loop that runs a streaming session. One thread (the conversion
// worker) runs it with run(); another thread ends it with stop(). The loop
// can be run again after it stopped, once per session.
class SessionLoop {
public:
    using LastStep = std::function<QCoro::Task<>()>;

    SessionLoop() = default;
    SessionLoop(const SessionLoop&) = delete;
    SessionLoop& operator=(const SessionLoop&) = delete;
    SessionLoop(SessionLoop&&) = delete;
    SessionLoop& operator=(SessionLoop&&) = delete;
    ~SessionLoop() = default;

    // Announces the next run(): a stop() that comes before that run starts
    // makes it return at once.
    void arm();

    // Runs the loop on the calling thread until stop(). `first_step` runs
    // inside the loop, before anything else. Returns false, without running,
    // when a stop came after arm().
    bool run(const std::function<void()>& first_step);

    [[nodiscard]] bool is_running() const;

    // From another thread: runs `last_step` on the loop, waits here for its
    // end (at most `wait_limit`), then lets the loop stop after its current
    // step. The loop stops whatever the last step's outcome: a failure of it
    // is rethrown here, and TimeoutError tells that it had not ended in time.
    // When the loop is not running, only cancels an armed run.
    void stop(const LastStep& last_step, std::chrono::milliseconds wait_limit);

private:
    mutable std::mutex mutex_;
    QEventLoop* loop_ = nullptr; // the loop of run(), while it runs
    QObject* context_ = nullptr; // lives in the loop's thread while it runs
    bool armed_ = false;
    bool stop_before_run_ = false;
};

} // namespace talvero::platform
