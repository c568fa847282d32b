// The audio callbacks must not allocate: this test build counts every
// allocation of the process and runs the callbacks' bodies between counts.
#include "audio/input_queue.h"
#include "audio/output_queue.h"
#include "counting_new.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

using namespace talvero::audio;

constexpr std::size_t frames = 960;

// Guards the other tests: they expect an unchanged count, which a counter that never moves would
// also give.
TEST(RealtimeCallbacks, TheCounterSeesAllocations)
{
    const std::size_t before = talvero::test::allocations_so_far();
    const auto block = std::make_unique<AudioBlock>(SampleStorage::pcm16, frames);
    EXPECT_GT(talvero::test::allocations_so_far(), before);
}

TEST(RealtimeCallbacks, PlayingAndHoldingAllocateNothing)
{
    OutputQueue queue(4);
    std::vector<std::int16_t> buffer(frames);
    // The producer side may allocate; fill the queue, then count the callback alone.
    for (int round = 0; round < 3; ++round) {
        for (int block = 0; block < 4; ++block) {
            // Blocks 0 and 2 get one kind of storage, 1 and 3 the other, so play is counted over
            // both.
            queue.put(queue.take_empty_block(
                block % 2 == 0 ? SampleStorage::pcm16 : SampleStorage::scaled, frames));
        }
        const std::size_t before = talvero::test::allocations_so_far();
        // Each block is as long as one callback, so four calls use up the four blocks and the last
        // two run with nothing queued.
        for (int callback = 0; callback < 6; ++callback) {
            queue.play(buffer.data(), frames, SampleFormat::int16, 1);
        }
        EXPECT_EQ(talvero::test::allocations_so_far(), before) << "round " << round;
    }
}

TEST(RealtimeCallbacks, CapturingAllocatesNothing)
{
    InputQueue queue;
    StopEvent stop;
    const std::vector<std::int16_t> captured(256, 3);
    for (int round = 0; round < 3; ++round) {
        const std::size_t before = talvero::test::allocations_so_far();
        // All 40 captures pile up before the first is taken, so the queue must have room for them
        // without allocating.
        for (int callback = 0; callback < 40; ++callback) {
            queue.capture(captured.data(), captured.size(), SampleFormat::int16, 1, 0);
        }
        EXPECT_EQ(talvero::test::allocations_so_far(), before) << "round " << round;
        // Takes out exactly what the 40 captures put in and returns the blocks for the next round.
        // The result of wait_next is used unchecked, which holds because the stop is never set and
        // an item is there for each turn.
        for (int item = 0; item < 40; ++item) {
            queue.give_back(queue.wait_next(stop)->block);
        }
    }
    // A dropped capture would also allocate nothing, so the counts above mean something only if
    // none was dropped.
    EXPECT_EQ(queue.dropped_captures(), 0U);
}

TEST(RealtimeCallbacks, CapturingIntoARenewedQueueAllocatesNothing)
{
    InputQueue queue;
    const std::vector<std::int16_t> captured(256, 3);
    // Renewing stays outside the counted span: it may allocate, but the first capture after it may
    // not.
    queue.renew();
    const std::size_t before = talvero::test::allocations_so_far();
    queue.capture(captured.data(), captured.size(), SampleFormat::int16, 1, 0);
    EXPECT_EQ(talvero::test::allocations_so_far(), before);
}

} // namespace
