/*
 * Checks a thread that runs a target, hands the result to an optional callback on that same thread
 * and returns it from join(). A target that throws leaves an empty result and a line on the error
 * output. The tests with a blocking target wait until it has started and then rely on the cancel
 * function to wake it.
 */
#include "auth/thread_with_return_value.h"
#include "captured_error_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace talvero::auth {
namespace {

TEST(ThreadWithReturnValue, CallbackGetsTheResultOnTheWorker)
{
    QThread* callback_thread = nullptr;
    int passed = 0;
    ThreadWithReturnValue<int> worker([] { return 42; },
        [&](const int& result) {
            callback_thread = QThread::currentThread();
            passed = result;
        },
        QStringLiteral("answer"));
    worker.start();
    EXPECT_EQ(worker.join(), 42);
    // passed and callback_thread are plain variables written by the worker; they may be read only
    // because join() has returned.
    EXPECT_EQ(passed, 42);
    EXPECT_EQ(callback_thread, &worker);
}

TEST(ThreadWithReturnValue, WithoutCallbackJoinStillGivesTheResult)
{
    // The target reads the name of the thread it runs on, which shows that the given name is in
    // place before the target starts.
    ThreadWithReturnValue<std::string> worker(
        [] { return QThread::currentThread()->objectName().toStdString(); }, std::nullopt,
        QStringLiteral("named"));
    worker.start();
    EXPECT_EQ(worker.join(), "named");
}

TEST(ThreadWithReturnValue, FailingTargetCallsNoCallbackAndGivesNothing)
{
    bool called = false;
    ThreadWithReturnValue<int> worker([]() -> int { throw std::runtime_error("boom"); },
        [&](const int&) { called = true; }, QStringLiteral("failing"));
    // Has to exist before the start, and its text is read after join(), when the worker has
    // written its message.
    const test::CapturedErrorOutput error_output;
    worker.start();
    const std::optional<int> result = worker.join();
    const std::string errors = error_output.text();
    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(called);
    EXPECT_EQ(errors, "Exception in thread failing: boom\n");
}

// The owner going away ends a blocking target through the cancel given; a
// thread that has ended is not cancelled.
TEST(ThreadWithReturnValue, DestroyedWhileRunningCallsCancelFirst)
{
    std::atomic<bool> started{false};
    std::atomic<bool> cancelled{false};
    std::atomic<int> cancels{0};
    {
        ThreadWithReturnValue<int> worker(
            [&] {
                started = true;
                started.notify_all();
                cancelled.wait(false);
                return 1;
            },
            std::nullopt, QStringLiteral("blocked"),
            [&] {
                ++cancels;
                cancelled = true;
                cancelled.notify_all();
            });
        worker.start();
        // Makes sure that the destructor meets a running target. The wait returns at once if the
        // flag is already true.
        started.wait(false);
    }
    // The destructor must cancel before it waits for the thread, or the target would block forever
    // on cancelled. The flags live outside the inner scope because the thread uses them until it
    // ends.
    EXPECT_EQ(cancels, 1);

    {
        ThreadWithReturnValue<int> worker(
            [] { return 2; }, std::nullopt, QStringLiteral("done"), [&] { ++cancels; });
        worker.start();
        EXPECT_EQ(worker.join(), 2);
    }
    // Still 1: the second worker had ended by join(), so its destructor added no cancel.
    EXPECT_EQ(cancels, 1);
}

// An owner that gives up on the target cancels it and still joins it.
TEST(ThreadWithReturnValue, CancelEndsABlockingTargetThatStillReturns)
{
    std::atomic<bool> started{false};
    std::atomic<bool> cancelled{false};
    ThreadWithReturnValue<int> worker(
        [&] {
            started = true;
            started.notify_all();
            cancelled.wait(false);
            return 3;
        },
        std::nullopt, QStringLiteral("cancelled"),
        [&] {
            cancelled = true;
            cancelled.notify_all();
        });
    worker.start();
    started.wait(false);
    // Only wakes the target, which then returns normally, so join() still gives 3.
    worker.cancel();
    EXPECT_EQ(worker.join(), 3);
}

TEST(ThreadWithReturnValue, CancelWithoutOneGivenDoesNothing)
{
    ThreadWithReturnValue<int> worker([] { return 4; }, std::nullopt, QStringLiteral("plain"));
    // Called before the start as well, and the later run must still give its result.
    worker.cancel();
    worker.start();
    EXPECT_EQ(worker.join(), 4);
}

} // namespace
} // namespace talvero::auth
