/*
 * Drives wait_for_end through a timeout and then a success, with a worker that spins until a flag
 * is set and a ring-buffer sink on the application logger to show what was logged.
 */
#include "application/bounded_wait.h"

#include "common/utils.h"

#include <QThread>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace talvero::application {
namespace {

using namespace std::chrono_literals;

TEST(BoundedWait, AWorkerThatDoesNotEndInTimeIsLoggedAndTheWaitReturns)
{
    const auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4);
    // Level and text alone, without a time, so that the whole line can be compared.
    lines->set_pattern("%l %v");
    auto& sinks = get_logger("application")->sinks();
    sinks.push_back(lines);
    std::atomic<bool> release{false};
    std::unique_ptr<QThread> worker(QThread::create([&release] {
        while (!release) {
            std::this_thread::yield();
        }
    }));
    worker->start();

    EXPECT_FALSE(wait_for_end(*worker, "test worker", 50ms));
    EXPECT_EQ(lines->last_formatted(),
        (std::vector<std::string>{"error The test worker did not end within 50 ms\n"}));

    // The worker has to end before its QThread is destroyed; the second wait succeeds and must
    // leave the line count at 1.
    release = true;
    EXPECT_TRUE(wait_for_end(*worker, "test worker"));
    EXPECT_EQ(lines->last_formatted().size(), 1U);
    sinks.erase(std::remove(sinks.begin(), sinks.end(), lines), sinks.end());
}

} // namespace
} // namespace talvero::application
