#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>

namespace talvero::platform {

// Wakes one coroutine waiting on this thread's event loop. notify() may be
// called any number of times, also from inside a signal of an object that
// the woken coroutine then destroys: the waiter is resumed from the event
// loop, never from inside notify().
class Notification final : public QObject {
public:
    Notification();

    class Wait {
    public:
        Wait(Notification& notification, std::chrono::milliseconds timeout)
            : notification_(notification)
            , timeout_(timeout)
        {
        }
        // NOLINTNEXTLINE(readability-convert-member-functions-to-static): co_await calls it on the awaiter
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter);
        // False when the time-out passed first.
        [[nodiscard]] bool await_resume() const noexcept { return !notification_.timed_out_; }

    private:
        Notification& notification_;
        std::chrono::milliseconds timeout_;
    };

    // Awaits the next notify(); a negative time-out waits without limit.
    // Store the result before testing it: g++ 12 miscompiles a co_await
    // inside a condition such as `if (!co_await ...)`.
    [[nodiscard]] Wait wait(std::chrono::milliseconds timeout = std::chrono::milliseconds(-1))
    {
        return {*this, timeout};
    }

    void notify();

private:
    void resume_waiter();

    QTimer timeout_timer_;
    std::coroutine_handle<> waiter_;
    bool timed_out_ = false;
};

} // namespace talvero::platform
