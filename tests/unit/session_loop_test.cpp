/*
 * Checks the life of a SessionLoop shared by two threads: run() occupies a worker thread while the
 * test's thread calls stop(). stop() has a last step carried out, waits for it up to a limit and
 * passes on its failure, and the loop ends in each case. Most tests wait for the first step before
 * they stop the loop, since a stop with neither a run nor arm() before it has no effect.
 */
#include "platform/tasks/session_loop.h"

#include "common/exceptions.h"

#include <QCoroTimer>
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

constexpr std::chrono::seconds wait_limit{10};

// Runs the loop on a thread of its own, as the conversion worker does.
class LoopThread {
public:
    // Keeps references to `loop` and to whatever `first_step` captures, so the tests declare those
    // before the worker.
    LoopThread(SessionLoop& loop, std::function<void()> first_step)
        : thread_([this, &loop, first_step = std::move(first_step)] { ran_ = loop.run(first_step); })
    {
    }

    // May be called once, as a second join of the same thread throws. `ran_` is read after the
    // join, when run() has surely returned.
    bool join()
    {
        thread_.join();
        return ran_;
    }

private:
    // Must stay above `thread_`: the thread writes here as soon as it starts, and on destruction
    // it is joined before this member goes.
    std::atomic<bool> ran_{false};
    std::jthread thread_;
};

QCoro::Task<> after_a_timer(std::atomic<int>& steps, bool fail)
{
    QTimer timer;
    timer.start(20ms);
    co_await timer;
    // Counted before the throw, so the failing case also shows that the step got past its timer.
    ++steps;
    if (fail) {
        throw std::runtime_error("stop failed");
    }
}

TEST(SessionLoop, RunsTheFirstStepOnItsThreadAndTheLastStepBeforeStopping)
{
    SessionLoop loop;
    std::promise<std::thread::id> first;
    std::atomic<int> steps{0};
    LoopThread worker(loop, [&] { first.set_value(std::this_thread::get_id()); });
    // Waiting for the first step makes sure that the loop is running before stop() is called.
    EXPECT_NE(first.get_future().get(), std::this_thread::get_id());
    EXPECT_TRUE(loop.is_running());
    loop.stop([&] { return after_a_timer(steps, false); }, wait_limit);
    EXPECT_EQ(steps.load(), 1); // stop() returned after the last step
    EXPECT_TRUE(worker.join());
    EXPECT_FALSE(loop.is_running());
}

TEST(SessionLoop, FailingLastStepIsRethrownAndTheLoopStillStops)
{
    SessionLoop loop;
    std::promise<void> first;
    std::atomic<int> steps{0};
    LoopThread worker(loop, [&] { first.set_value(); });
    first.get_future().get();
    EXPECT_THROW(loop.stop([&] { return after_a_timer(steps, true); }, wait_limit), std::runtime_error);
    EXPECT_TRUE(worker.join());
    EXPECT_EQ(steps.load(), 1);
    EXPECT_FALSE(loop.is_running());
}

TEST(SessionLoop, LastStepThatDoesNotEndInTimeIsATimeOutAndTheLoopStillStops)
{
    SessionLoop loop;
    std::promise<void> first;
    std::promise<void> release;
    LoopThread worker(loop, [&] { first.set_value(); });
    first.get_future().get();
    const auto stuck_step = [&release]() -> QCoro::Task<> {
        // Blocks the thread itself instead of suspending, so the loop cannot go on until `release`
        // is set.
        release.get_future().wait();
        co_return;
    };
    EXPECT_THROW(loop.stop(stuck_step, 50ms), TimeoutError);
    // Has to come before the join, which would otherwise wait for a thread still held in the stuck
    // step.
    release.set_value();
    EXPECT_TRUE(worker.join());
    EXPECT_FALSE(loop.is_running());
}

TEST(SessionLoop, StopBeforeAnArmedRunMakesItReturnAtOnce)
{
    SessionLoop loop;
    bool first_step_ran = false;
    loop.arm();
    loop.stop([]() -> QCoro::Task<> { co_return; }, wait_limit);
    // Runs on the test's own thread: if the stop had been forgotten, this call would not return.
    EXPECT_FALSE(loop.run([&] { first_step_ran = true; }));
    EXPECT_FALSE(first_step_ran);
}

TEST(SessionLoop, StopWithoutAnArmedRunChangesNothing)
{
    SessionLoop loop;
    // This stop must not be remembered, or the run below would return at once and its first step
    // would never come.
    loop.stop([]() -> QCoro::Task<> { co_return; }, wait_limit);
    std::promise<void> first;
    LoopThread worker(loop, [&] { first.set_value(); });
    first.get_future().get();
    loop.stop([]() -> QCoro::Task<> { co_return; }, wait_limit);
    EXPECT_TRUE(worker.join());
}

TEST(SessionLoop, RunsAgainAfterItStopped)
{
    SessionLoop loop;
    for (int session = 0; session < 3; ++session) {
        // A promise can be fulfilled only once, so each session needs a new one.
        std::promise<void> first;
        loop.arm();
        LoopThread worker(loop, [&] { first.set_value(); });
        first.get_future().get();
        loop.stop([]() -> QCoro::Task<> { co_return; }, wait_limit);
        EXPECT_TRUE(worker.join());
    }
}

} // namespace
} // namespace talvero::platform
