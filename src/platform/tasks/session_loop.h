#pragma once

#include <QCoroTask>

#include <functional>
#include <mutex>

class QEventLoop;
class QObject;

namespace talvero::platform {

// The event loop that runs a streaming session. One thread (the conversion
// worker) runs it with run(); other threads reach it only through post(),
// call_and_wait() and request_stop(). The loop can be run again after it
// stopped, once per session.
class SessionLoop {
public:
    SessionLoop() = default;
    SessionLoop(const SessionLoop&) = delete;
    SessionLoop& operator=(const SessionLoop&) = delete;
    SessionLoop(SessionLoop&&) = delete;
    SessionLoop& operator=(SessionLoop&&) = delete;
    ~SessionLoop() = default;

    // Runs the loop on the calling thread until request_stop(). `first_step`
    // runs inside the loop, before anything posted later.
    void run(const std::function<void()>& first_step);

    [[nodiscard]] bool is_running() const;

    // Queues `work` to run on the loop's thread; false when the loop is not
    // running (the work is dropped).
    bool post(std::function<void()> work);

    // Runs the coroutine on the loop and waits here until it has finished;
    // its failure is rethrown here. Returns false at once when the loop is
    // not running.
    bool call_and_wait(std::function<QCoro::Task<>()> coroutine);

    // Asks the running loop to stop after its current step; no wait.
    void request_stop();

private:
    mutable std::mutex mutex_;
    QEventLoop* loop_ = nullptr; // the loop of run(), while it runs
    QObject* context_ = nullptr; // lives in the loop's thread while it runs
};

} // namespace talvero::platform
