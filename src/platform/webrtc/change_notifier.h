#pragma once

#include <coroutine>
#include <utility>
#include <vector>

namespace talvero::webrtc {

// Coroutines of one thread that wait for a change of some state and look
// at it again when resumed. notify_all() resumes every waiter at once, in
// the notifying call.
//
// (Awaiting a Qt signal with QCoro resumes through a queued call per
// emission, and a second emission before the first resume resumes a
// finished coroutine.)
class ChangeNotifier {
public:
    ChangeNotifier() = default;
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;
    ChangeNotifier(ChangeNotifier&&) = delete;
    ChangeNotifier& operator=(ChangeNotifier&&) = delete;
    ~ChangeNotifier() = default;

    [[nodiscard]] auto wait()
    {
        struct Awaiter {
            ChangeNotifier& notifier;
            // co_await calls it on the awaiter:
            // NOLINTNEXTLINE(readability-convert-member-functions-to-static)
            [[nodiscard]] bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> waiter) { notifier.waiters_.push_back(waiter); }
            void await_resume() const noexcept { }
        };
        return Awaiter{*this};
    }

    // Touches nothing of this object after the first resume, so a waiter may
    // destroy it.
    void notify_all()
    {
        const auto waiters = std::exchange(waiters_, {});
        for (const auto waiter : waiters) {
            waiter.resume();
        }
    }

private:
    std::vector<std::coroutine_handle<>> waiters_;
};

} // namespace talvero::webrtc
