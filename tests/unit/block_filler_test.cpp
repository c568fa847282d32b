#include "audio/block_filler.h"
#include "audio/output_stream_generator.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace talvero::audio;

constexpr std::size_t frame_samples = 960; // one received 20 ms frame

// A default (virtual-device) generator over a real queue, whose block size
// the test can change between requests; the test plays the queue to read
// back what was filled.
class Filling : public testing::Test {
protected:
    StopEvent stop_event;
    OutputQueue q_out{64};
    OutputQueue q_driver{64};
    std::atomic<double> volume{1.0};
    int blocksize = 0;
    OutputStreamGenerator generator{OutputMode::conversion,
        OutputRoute{stop_event, q_out, q_driver, volume, [this] { return std::optional(blocksize); },
            [](OutputMode) {}}};
    int blocks_handed_out = 0;
    std::int16_t next_sample = 1;
    BlockFiller filler;

    BlockFiller::NextBlock next_block()
    {
        return [this]() -> std::optional<std::span<std::int16_t>> {
            auto block = generator.next();
            if (block) {
                ++blocks_handed_out;
            }
            return block;
        };
    }

    // Hands the filler one frame of a running count (1, 2, 3, ...).
    void receive(std::size_t samples = frame_samples)
    {
        std::vector<std::int16_t> frame(samples);
        std::iota(frame.begin(), frame.end(), next_sample);
        next_sample = static_cast<std::int16_t>(next_sample + static_cast<std::int16_t>(samples));
        filler.fill(frame, static_cast<std::size_t>(blocksize), next_block());
    }

    // What the virtual-device callback plays of the queued blocks, one
    // callback per block.
    std::vector<std::int16_t> played(const std::vector<std::size_t>& block_sizes)
    {
        std::vector<std::int16_t> samples;
        for (const auto size : block_sizes) {
            std::vector<std::int16_t> buffer(size);
            q_driver.play(buffer.data(), buffer.size(), SampleFormat::int16, 1);
            samples.insert(samples.end(), buffer.begin(), buffer.end());
        }
        return samples;
    }

    static std::vector<std::int16_t> count_from(std::int16_t first, std::size_t samples)
    {
        std::vector<std::int16_t> expected(samples);
        std::iota(expected.begin(), expected.end(), first);
        return expected;
    }
};

struct CarryCase {
    std::string name;
    int blocksize;
    // After each received frame: blocks handed out so far, samples pending.
    std::vector<std::pair<int, std::size_t>> after_each_frame;
};

class CarryOver : public Filling, public testing::WithParamInterface<CarryCase> { };

TEST_P(CarryOver, FillsWholeBlocksAndKeepsTheRemainder)
{
    blocksize = GetParam().blocksize;
    for (const auto& [blocks, pending] : GetParam().after_each_frame) {
        receive();
        EXPECT_EQ(blocks_handed_out, blocks);
        EXPECT_EQ(filler.pending(), pending);
    }
    // The one-block lag holds the newest block back; all the others reach
    // the queue with the samples in their order.
    const std::vector<std::size_t> queued(
        static_cast<std::size_t>(blocks_handed_out - 1), static_cast<std::size_t>(blocksize));
    EXPECT_EQ(played(queued), count_from(1, queued.size() * queued.front()));
}

INSTANTIATE_TEST_SUITE_P(BlockFiller, CarryOver,
    testing::Values(CarryCase{"HalfFrameBlocks", 480, {{2, 0}, {4, 0}, {6, 0}}},
        CarryCase{"LargerBlocks", 1024, {{0, 960}, {1, 896}, {2, 832}, {3, 768}}},
        CarryCase{"FrameSizedBlocks", 960, {{1, 0}, {2, 0}}}),
    [](const auto& param_info) { return param_info.param.name; });

TEST_F(Filling, ABlockSizeThatChangesDuringTheSessionNeverOverrunsABlock)
{
    blocksize = 960;
    receive();
    receive();
    blocksize = 1024; // the next block is larger than the filler expects
    receive();
    EXPECT_EQ(blocks_handed_out, 3);
    EXPECT_EQ(filler.pending(), 0U) << "the larger block took every pending sample";
    receive(); // only 960 pending: too few for a 1024 block now
    EXPECT_EQ(blocks_handed_out, 3);
    blocksize = 480; // smaller blocks: the live size decides from the first of them
    receive();
    EXPECT_EQ(blocks_handed_out, 7);
    EXPECT_EQ(filler.pending(), 0U);

    // The lag holds the seventh block back.
    auto expected = count_from(1, 3 * frame_samples);
    expected.insert(expected.end(), 1024 - frame_samples, 0); // the grown block ends in silence
    const auto after = count_from(static_cast<std::int16_t>(3 * frame_samples + 1), std::size_t{3} * 480);
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(played({960, 960, 1024, 480, 480, 480}), expected);
}

TEST_F(Filling, PendingSamplesStayWhenTheGeneratorHasEndedAndStopClearsThem)
{
    blocksize = 1024;
    receive();
    receive();
    ASSERT_EQ(filler.pending(), 896U);
    stop_event.set(); // the front end was stopped
    receive();
    EXPECT_EQ(blocks_handed_out, 1);
    EXPECT_EQ(filler.pending(), 896U + frame_samples);
    receive();
    EXPECT_EQ(filler.pending(), 896U + 2 * frame_samples) << "later frames only add to the pending samples";
    EXPECT_EQ(played({1024}), count_from(1, 1024)) << "the ending request queued the last block";

    filler.clear();
    EXPECT_EQ(filler.pending(), 0U);
}

TEST_F(Filling, WithoutABlockSizeNothingIsRequested)
{
    blocksize = 0;
    receive();
    EXPECT_EQ(blocks_handed_out, 0);
    EXPECT_EQ(filler.pending(), frame_samples);
}

} // namespace
