#include "audio/output_queue.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

using talvero::audio::AudioBlock;
using talvero::audio::OutputQueue;
using talvero::audio::SampleFormat;
using talvero::audio::SampleStorage;

std::vector<std::int16_t> play(OutputQueue& queue, std::size_t frames)
{
    std::vector<std::int16_t> buffer(frames, 99);
    queue.play(buffer.data(), frames, SampleFormat::int16, 1);
    return buffer;
}

void put_values(OutputQueue& queue, const std::vector<std::int16_t>& values)
{
    AudioBlock* block = queue.take_empty_block(SampleStorage::pcm16, values.size());
    std::ranges::copy(values, block->pcm().begin());
    queue.put(block);
}

TEST(OutputQueue, PlaysZerosBeforeTheFirstBlockAndThenHoldsTheLastSample)
{
    OutputQueue queue(4);
    EXPECT_EQ(play(queue, 3), (std::vector<std::int16_t>{0, 0, 0}));
    put_values(queue, {5, 6, 7});
    EXPECT_EQ(play(queue, 3), (std::vector<std::int16_t>{5, 6, 7}));
    EXPECT_EQ(play(queue, 3), (std::vector<std::int16_t>{7, 7, 7}));
    EXPECT_EQ(play(queue, 3), (std::vector<std::int16_t>{7, 7, 7}));
    EXPECT_EQ(queue.last_sample(), 7);
}

TEST(OutputQueue, TruncatesFloatingPointValuesTowardZeroAndSaturatesOutOfRangeOnes)
{
    OutputQueue queue(4);
    AudioBlock* block = queue.take_empty_block(SampleStorage::scaled, 6);
    const std::array<double, 6> values{1.9, -1.9, 40000.0, -40000.0, 32767.9, -1.9};
    std::ranges::copy(values, block->scaled().begin());
    queue.put(block);
    EXPECT_EQ(play(queue, 6), (std::vector<std::int16_t>{1, -1, 32767, -32768, 32767, -1}));
    EXPECT_EQ(queue.last_sample(), -1);
}

TEST(OutputQueue, WritesOneChannelIntoEveryChannelOfAFloatStream)
{
    OutputQueue queue(4);
    put_values(queue, {16384, -32768});
    std::array<float, 4> buffer{};
    queue.play(buffer.data(), 2, SampleFormat::float32, 2);
    EXPECT_EQ(buffer, (std::array<float, 4>{0.5F, 0.5F, -1.0F, -1.0F}));
}

TEST(OutputQueue, RenewingDropsWaitingBlocksAndKeepsTheLastSample)
{
    OutputQueue queue(4);
    put_values(queue, {1, 2});
    static_cast<void>(play(queue, 2));
    put_values(queue, {8, 9});
    queue.renew();
    EXPECT_EQ(queue.queued_blocks(), 0U);
    EXPECT_EQ(play(queue, 2), (std::vector<std::int16_t>{2, 2}));
}

TEST(OutputQueue, APutBeyondTheBoundDropsTheOldestBlock)
{
    OutputQueue queue(2);
    put_values(queue, {1});
    put_values(queue, {2});
    put_values(queue, {3});
    EXPECT_EQ(queue.queued_blocks(), 2U);
    EXPECT_EQ(queue.dropped_blocks(), 1U);
    EXPECT_EQ(play(queue, 1), (std::vector<std::int16_t>{2}));
    EXPECT_EQ(play(queue, 1), (std::vector<std::int16_t>{3}));
}

// Ten minutes of 20 ms blocks from a producer whose clock runs 1 % fast: the
// delay of every block played stays within the queue's bound.
TEST(OutputQueue, AProducerRunningFastKeepsTheDelayWithinTheBound)
{
    constexpr std::size_t bound_blocks = 4;
    constexpr double block_ms = 20.0;
    constexpr double producer_period_ms = block_ms / 1.01;
    constexpr int callbacks = 10 * 60 * 50;
    constexpr std::size_t frames = 960;
    OutputQueue queue(bound_blocks);
    std::vector<double> produced_at_ms;
    std::vector<std::int16_t> buffer(frames);
    double worst_delay_ms = 0.0;
    std::size_t worst_depth = 0;
    for (int callback = 0; callback < callbacks; ++callback) {
        const double now_ms = callback * block_ms;
        while (static_cast<double>(produced_at_ms.size()) * producer_period_ms <= now_ms) {
            AudioBlock* block = queue.take_empty_block(SampleStorage::pcm16, frames);
            // The block's sequence number, in thousands and units.
            block->pcm()[0] = static_cast<std::int16_t>(produced_at_ms.size() / 1000);
            block->pcm()[1] = static_cast<std::int16_t>(produced_at_ms.size() % 1000);
            produced_at_ms.push_back(static_cast<double>(produced_at_ms.size()) * producer_period_ms);
            queue.put(block);
            worst_depth = std::max(worst_depth, queue.queued_blocks());
        }
        queue.play(buffer.data(), frames, SampleFormat::int16, 1);
        const auto sequence
            = static_cast<std::size_t>(buffer[0]) * 1000 + static_cast<std::size_t>(buffer[1]);
        worst_delay_ms = std::max(worst_delay_ms, now_ms - produced_at_ms.at(sequence));
    }
    EXPECT_LE(worst_depth, bound_blocks);
    EXPECT_LE(worst_delay_ms, static_cast<double>(bound_blocks) * block_ms);
    // The 1 % surplus (300 blocks in ten minutes) is what was shed, by the
    // bound or by the callback's skips.
    EXPECT_NEAR(static_cast<double>(queue.dropped_blocks() + queue.skipped_blocks()), 300.0, 5.0);
    // Played blocks come back to the producer: a handful serve the whole session.
    EXPECT_LE(queue.blocks_made(), bound_blocks + 2);
}

// The block played by each callback, by its first value.
std::vector<std::int16_t> played_blocks(OutputQueue& queue, int callbacks, std::int16_t& next_put)
{
    std::vector<std::int16_t> firsts;
    for (int callback = 0; callback < callbacks; ++callback) {
        put_values(queue, {next_put, next_put});
        ++next_put;
        firsts.push_back(play(queue, 2).front());
    }
    return firsts;
}

TEST(OutputQueue, SkipsOneBlockWhenTheQueueStaysABlockAheadForASecond)
{
    OutputQueue queue(8);
    std::int16_t next_put = 1;
    put_values(queue, {0, 0}); // the burst's extra block: one ahead from now on
    const auto callbacks = static_cast<int>(OutputQueue::skip_after_callbacks_ahead);
    auto firsts = played_blocks(queue, callbacks - 1, next_put);
    EXPECT_EQ(queue.skipped_blocks(), 0U);
    EXPECT_EQ(firsts.back(), callbacks - 2) << "one block behind the newest";

    firsts = played_blocks(queue, 1, next_put);
    EXPECT_EQ(queue.skipped_blocks(), 1U);
    firsts = played_blocks(queue, 1, next_put);
    EXPECT_EQ(firsts.back(), next_put - 1) << "after the skip the newest block plays at once";
    EXPECT_EQ(queue.queued_blocks(), 0U);
}

TEST(OutputQueue, AQueueThatEmptiesNowAndThenSkipsNothing)
{
    OutputQueue queue(8);
    for (int round = 0; round < 4 * static_cast<int>(OutputQueue::skip_after_callbacks_ahead); ++round) {
        // Two blocks at once, then two callbacks: a block ahead after the first only.
        put_values(queue, {1, 1});
        put_values(queue, {2, 2});
        EXPECT_EQ(play(queue, 2).front(), 1);
        EXPECT_EQ(play(queue, 2).front(), 2);
    }
    EXPECT_EQ(queue.skipped_blocks(), 0U);
}

// Each block played counts its wait once; a dropped block and a callback
// that finds the queue empty count nothing.
TEST(OutputQueue, CountsTheWaitOfEveryBlockItPlays)
{
    OutputQueue queue(2);
    const auto counted = [&queue] {
        const auto counts = queue.wait_counts();
        return std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
    };
    play(queue, 2);
    EXPECT_EQ(counted(), 0U);
    put_values(queue, {1, 1});
    put_values(queue, {2, 2});
    put_values(queue, {3, 3}); // drops the first
    play(queue, 2);
    play(queue, 2);
    play(queue, 2);
    EXPECT_EQ(queue.dropped_blocks(), 1U);
    EXPECT_EQ(counted(), 2U);
}

} // namespace
