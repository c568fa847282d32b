#include "platform/tasks/session_loop.h"

#include <QCoroTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace talvero::platform {
namespace {

using namespace std::chrono_literals;

// Runs the loop on a thread of its own, as the conversion worker does.
class LoopThread {
public:
    explicit LoopThread(
        SessionLoop& loop, std::function<void()> first_step = [] {})
        : thread_([&loop, first_step = std::move(first_step)] { loop.run(first_step); })
    {
        while (!loop.is_running()) {
            std::this_thread::sleep_for(1ms);
        }
    }

private:
    std::jthread thread_;
};

QCoro::Task<> wait_then(std::atomic<int>& steps, bool fail)
{
    QTimer timer;
    timer.start(20ms);
    co_await timer;
    ++steps;
    if (fail) {
        throw std::runtime_error("stop failed");
    }
}

TEST(SessionLoop, RunsTheFirstStepThenPostedWorkOnItsOwnThread)
{
    SessionLoop loop;
    std::promise<std::thread::id> first;
    std::promise<std::thread::id> posted;
    {
        const LoopThread worker(loop, [&] { first.set_value(std::this_thread::get_id()); });
        ASSERT_TRUE(loop.post([&] { posted.set_value(std::this_thread::get_id()); }));
        const auto loop_thread = first.get_future().get();
        EXPECT_NE(loop_thread, std::this_thread::get_id());
        EXPECT_EQ(posted.get_future().get(), loop_thread);
        loop.request_stop();
    }
    EXPECT_FALSE(loop.is_running());
}

TEST(SessionLoop, CallAndWaitReturnsAfterTheCoroutineAndRethrowsItsFailure)
{
    SessionLoop loop;
    std::atomic<int> steps{0};
    const LoopThread worker(loop);
    EXPECT_TRUE(loop.call_and_wait([&] { return wait_then(steps, false); }));
    EXPECT_EQ(steps.load(), 1);
    EXPECT_THROW(loop.call_and_wait([&] { return wait_then(steps, true); }), std::runtime_error);
    EXPECT_EQ(steps.load(), 2);
    loop.request_stop();
}

TEST(SessionLoop, NothingIsScheduledWhileTheLoopIsNotRunning)
{
    SessionLoop loop;
    bool ran = false;
    EXPECT_FALSE(loop.post([&] { ran = true; }));
    EXPECT_FALSE(loop.call_and_wait([&]() -> QCoro::Task<> {
        ran = true;
        co_return;
    }));
    loop.request_stop(); // harmless
    EXPECT_FALSE(ran);
}

TEST(SessionLoop, RunsAgainAfterItStopped)
{
    SessionLoop loop;
    for (int session = 0; session < 3; ++session) {
        std::promise<void> first;
        const LoopThread worker(loop, [&] { first.set_value(); });
        first.get_future().get();
        loop.request_stop();
    }
    EXPECT_FALSE(loop.is_running());
}

} // namespace
} // namespace talvero::platform
