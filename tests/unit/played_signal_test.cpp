// The rig tests' check that a signal passed the output streams unchanged,
// which their verdicts rest on.
#include "audio_rig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvero::test {
namespace {

constexpr std::size_t block = 8;

// One row of the table: what was recorded and what the check must say of it. `recorded` and
// `skippable_block_frames` go into played_with_holds; `skipped_blocks` is the expected result.
struct Recording {
    std::string name;
    std::vector<std::int16_t> recorded; // the signal 1..32 after two samples of silence
    // With 0 no block may be left out, so the same gap that passes with 8 is rejected.
    std::size_t skippable_block_frames;
    std::optional<std::size_t> skipped_blocks; // none: rejected
};

std::vector<std::int16_t> signal()
{
    std::vector<std::int16_t> samples;
    for (std::int16_t value = 1; value <= 32; ++value) {
        samples.push_back(value);
    }
    return samples;
}

// The signal with `change` applied to its samples, after two samples of silence.
template <class Change> std::vector<std::int16_t> recorded(Change change)
{
    std::vector<std::int16_t> samples = signal();
    change(samples);
    // The silence goes in last, so a change counts its indices from the start of the signal: s[11]
    // is the value 12.
    samples.insert(samples.begin(), 2, 0);
    return samples;
}

std::vector<Recording> recordings()
{
    const auto at = [](std::size_t index) { return static_cast<std::ptrdiff_t>(index); };
    // Traced through: the held sample leaves 12 standing six times in a row, which is accepted.
    // Erasing from index 13 up to 21 drops the values 14 to 21, one block of eight; erasing up to
    // 16 drops only 14, 15 and 16, which is no whole block. Five zeros after 12 repeat no
    // neighbour, so they are no hold.
    return {
        {"Unchanged", recorded([](auto&) {}), block, 0},
        {"AHeldSample", recorded([&](auto& s) { s.insert(s.begin() + at(12), 5, s[11]); }), block, 0},
        {"AWholeBlockLeftOut",
            recorded([&](auto& s) { s.erase(s.begin() + at(13), s.begin() + at(13 + block)); }), block, 1},
        {"AWholeBlockLeftOutWhereNoneMay",
            recorded([&](auto& s) { s.erase(s.begin() + at(13), s.begin() + at(13 + block)); }), 0,
            std::nullopt},
        {"LessThanABlockLeftOut", recorded([&](auto& s) { s.erase(s.begin() + at(13), s.begin() + at(16)); }),
            block, std::nullopt},
        {"SilenceInserted", recorded([&](auto& s) { s.insert(s.begin() + at(12), 5, 0); }), block,
            std::nullopt},
        {"AChangedSample", recorded([](auto& s) { s[20] = 99; }), block, std::nullopt},
        {"TheEndMissing", recorded([](auto& s) { s.pop_back(); }), block, std::nullopt},
    };
}

class PlayedSignalTest : public testing::TestWithParam<Recording> { };

TEST_P(PlayedSignalTest, AcceptsHoldsAndSkippedBlocksOnly)
{
    const Recording& recording = GetParam();
    const std::optional<PlayedSignal> played
        = played_with_holds(recording.recorded, 2, signal(), recording.skippable_block_frames);
    // This has to be an ASSERT: a signal accepted against expectation would otherwise go on to
    // dereference an empty `skipped_blocks`.
    ASSERT_EQ(played.has_value(), recording.skipped_blocks.has_value());
    if (played) {
        EXPECT_EQ(played->skipped_blocks, *recording.skipped_blocks);
        // `end` is one past the last sample of the signal, so the sample before it must be 32.
        EXPECT_EQ(recording.recorded[played->end - 1], signal().back());
    }
}

INSTANTIATE_TEST_SUITE_P(Recordings, PlayedSignalTest, testing::ValuesIn(recordings()),
    [](const testing::TestParamInfo<Recording>& param) { return param.param.name; });

} // namespace
} // namespace talvero::test
