// Renewing a queue while its callback runs, from other threads, as the
// generators and the front end's stop do. Run under ThreadSanitizer.
#include "audio/input_queue.h"
#include "audio/output_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace talvero::audio;

constexpr std::size_t frames = 64;

TEST(QueueRenewal, AnOutputQueueRenewedWhileItsCallbackPlaysStaysConsistent)
{
    OutputQueue queue(4);
    std::atomic<bool> running{true};
    std::atomic<int> torn_blocks{0};
    std::thread callback([&] {
        std::vector<std::int16_t> buffer(frames);
        while (running) {
            queue.play(buffer.data(), frames, SampleFormat::int16, 1);
            // The producer fills each block with a single value, so a buffer holding two different
            // values was put together from more than one block or read while being written.
            if (std::ranges::count(buffer, buffer.front()) != static_cast<std::ptrdiff_t>(frames)) {
                ++torn_blocks;
            }
        }
    });
    std::thread producer([&] {
        for (int block = 0; block < 20000; ++block) {
            AudioBlock* empty = queue.take_empty_block(SampleStorage::pcm16, frames);
            // Neighbouring blocks get different values, for example 41 and 42, so a mix of the two
            // shows up in the count.
            std::ranges::fill(empty->pcm(), static_cast<std::int16_t>(block % 1000));
            queue.put(empty);
        }
    });
    for (int renewal = 0; renewal < 2000; ++renewal) {
        queue.renew();
    }
    // The callback goes on playing until the producer is done; stopped earlier, it could leave a
    // producer that waits for a played block waiting for good.
    producer.join();
    running = false;
    callback.join();
    EXPECT_EQ(torn_blocks, 0);
    EXPECT_LE(queue.blocks_made(), 16U) << "blocks are reused, not lost, across renewals";
}

TEST(QueueRenewal, AnInputQueueRenewedWhileItsCallbackCapturesLosesNoBlock)
{
    InputQueue queue;
    StopEvent stop;
    std::atomic<bool> capturing{true};
    std::thread callback([&] {
        const std::vector<std::int16_t> captured(frames, 5);
        while (capturing) {
            queue.capture(captured.data(), frames, SampleFormat::int16, 1, 0);
            std::this_thread::yield();
        }
    });
    std::thread consumer([&] {
        // An empty result is what ends this thread, so the stop below has to reach wait_next
        // before the join.
        while (const std::optional<InputItem> item = queue.wait_next(stop)) {
            queue.give_back(item->block);
        }
    });
    for (int renewal = 0; renewal < 500; ++renewal) {
        queue.renew();
        std::this_thread::yield();
    }
    capturing = false;
    callback.join();
    // No capture comes any more at this point, so the consumer needs the stop and the wake-up to
    // leave its wait. A renewal follows the wake-up at once, and the consumer must still end.
    stop.begin_stop();
    stop.set();
    queue.put_wake_up();
    queue.renew();
    stop.end_stop();
    consumer.join();
    // Every block came back: the callback still finds ready blocks.
    const std::vector<std::int16_t> captured(frames, 5);
    // Captures may have been dropped while the threads raced, so only the change from here on
    // counts.
    const std::uint64_t dropped_before = queue.dropped_captures();
    // Nothing takes these captures out, so each needs a ready block of its own. Blocks lost in the
    // 500 renewals would show as drops.
    for (std::size_t capture = 0; capture < InputQueue::ready_blocks - 2; ++capture) {
        queue.capture(captured.data(), frames, SampleFormat::int16, 1, 0);
    }
    EXPECT_EQ(queue.dropped_captures(), dropped_before);
}

} // namespace
