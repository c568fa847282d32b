/*
 * Checks that operations written as coroutines run their blocking calls on pool threads and resume
 * on the thread that started them, how far a failure travels, and what closing does to running and
 * queued calls. Tests that wait for a resumption use QTest::qWaitFor, which keeps the event loop
 * of this thread going. The operations write to locals of the test by reference, so a test must
 * not return before they have ended.
 */
#include "platform/tasks/task_runner.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace talvero::platform {
namespace {

// Sets its flag when the operation's frame goes, however the operation ended.
class FrameEnd {
public:
    explicit FrameEnd(bool& ended)
        : ended_(ended)
    {
    }
    FrameEnd(const FrameEnd&) = delete;
    FrameEnd& operator=(const FrameEnd&) = delete;
    FrameEnd(FrameEnd&&) = delete;
    FrameEnd& operator=(FrameEnd&&) = delete;
    // Runs on a normal end, on an exception and when a suspended frame is destroyed, so the flag
    // is set even where nothing after a co_await runs.
    ~FrameEnd() { ended_ = true; }

private:
    bool& ended_;
};

TEST(TaskRunner, HasOneThreadPerProcessor)
{
    const TaskRunner runner;
    EXPECT_EQ(runner.thread_count(), std::max(1, QThread::idealThreadCount()));
}

TEST(TaskRunner, RunsTheFirstStepInTheCallerTheCallOnThePoolAndResumesOnItsThread)
{
    TaskRunner runner;
    const auto gui = std::this_thread::get_id();
    std::thread::id first_step;
    std::thread::id blocking_call;
    std::thread::id resumed;
    int result = 0;
    runner.start([&]() -> QCoro::Task<> {
        first_step = std::this_thread::get_id();
        result = co_await runner.call([&] {
            blocking_call = std::this_thread::get_id();
            return 42;
        });
        resumed = std::this_thread::get_id();
    });
    EXPECT_EQ(first_step, gui); // before start() returned
    // Both assignments after the call run on this thread with no suspension between them, so once
    // 42 is seen, resumed is set too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result == 42; }));
    EXPECT_NE(blocking_call, gui);
    EXPECT_EQ(resumed, gui);
}

TEST(TaskRunner, ACallsFailureReachesTheOperationAndAnEscapingOneStopsAtTheRunner)
{
    TaskRunner runner;
    std::string caught;
    bool ended = false;
    runner.start([&]() -> QCoro::Task<> {
        const FrameEnd end(ended);
        try {
            co_await runner.call([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
        // Nothing in the operation catches this one. It ends the frame, and it must not come out
        // of the event loop that qWaitFor runs below.
        co_await runner.call([] { throw std::logic_error("not caught by the operation"); });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }));
    EXPECT_EQ(caught, "refused");
}

TEST(TaskRunner, BindGivesACallableThatStartsTheOperationPerSignal)
{
    TaskRunner runner;
    QObject sender;
    std::vector<int> seen;
    const auto operation = [&](int value) -> QCoro::Task<> {
        // The push happens after the resumption on the test's thread, so the vector needs no lock.
        seen.push_back(co_await runner.call([value] { return value * 2; }));
    };
    QObject::connect(&sender, &QObject::objectNameChanged,
        runner.bind([&](const QString& name) { return operation(name.toInt()); }));
    // The signal is sent only when the name changes, so the two names must differ.
    sender.setObjectName("1");
    sender.setObjectName("2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }));
    // The two calls may run at the same time and finish in either order.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{2, 4}));
}

TEST(TaskRunner, CloseWaitsForCallsUnderWayAndDropsThoseNotStarted)
{
    TaskRunner runner;
    const int threads = runner.thread_count();
    std::latch all_running(threads);
    std::atomic<bool> release{false};
    std::atomic<int> finished_calls{0};
    int resumed_after_call = 0;
    std::atomic<bool> queued_call_ran{false};
    bool queued_rest_ran = false;
    bool queued_ended = false;

    for (int i = 0; i < threads; ++i) {
        runner.start([&]() -> QCoro::Task<> {
            co_await runner.call([&] {
                all_running.count_down();
                while (!release) {
                    std::this_thread::yield();
                }
                ++finished_calls;
            });
            // A plain int is enough here, since this part runs on the resuming thread; the counter
            // inside the call is atomic because several pool threads raise it.
            ++resumed_after_call;
        });
    }
    all_running.wait(); // every pool thread is busy: the next call waits in the queue
    runner.start([&]() -> QCoro::Task<> {
        const FrameEnd end(queued_ended);
        co_await runner.call([&] { queued_call_ran = true; });
        queued_rest_ran = true;
    });

    // close() blocks this thread, so another one has to release the calls. It waits for
    // is_closed() first: a pool thread freed earlier could pick up the queued call before the
    // runner is closed.
    std::jthread releaser([&] {
        while (!runner.is_closed()) {
            std::this_thread::yield();
        }
        release = true;
    });
    runner.close();

    // No event loop runs between close() and these checks, so close() itself must have resumed the
    // finished operations and destroyed the frame of the queued one.
    EXPECT_EQ(finished_calls.load(), threads);
    EXPECT_EQ(resumed_after_call, threads);
    EXPECT_FALSE(queued_call_ran.load());
    EXPECT_FALSE(queued_rest_ran);
    EXPECT_TRUE(queued_ended);
}

TEST(TaskRunner, ACallAfterCloseIsDropped)
{
    TaskRunner runner;
    runner.close();
    bool call_ran = false;
    bool rest_ran = false;
    bool ended = false;
    runner.start([&]() -> QCoro::Task<> {
        const FrameEnd end(ended);
        co_await runner.call([&] { call_ran = true; });
        rest_ran = true;
    });
    // The flag can be set only if the operation's body began. start() therefore still runs the
    // first step after a close, and the operation ends at its co_await.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }));
    EXPECT_FALSE(call_ran);
    EXPECT_FALSE(rest_ran);
}

} // namespace
} // namespace talvero::platform
