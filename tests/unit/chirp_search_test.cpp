// The tests' chirp search, which the voice tests' verdicts rest on.
#include "chirp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace talvero::test {
namespace {

constexpr std::size_t gap = 4800; // 100 ms of silence at 48 kHz

// A recording whose end cuts a chirp off after its first segment scores by
// the whole chirp that came before, not by the cut one.
TEST(ChirpSearch, AChirpCutOffAtTheEndDoesNotWinOverAWholeOne)
{
    const std::vector<std::int16_t> whole = chirp();
    std::vector<std::int16_t> recording(gap, 0);
    // With some noise on it, so that a search over every start would choose
    // the cut one, an exact copy of the first segment.
    for (const std::int16_t sample : whole) {
        recording.push_back(static_cast<std::int16_t>(sample / 2 + (recording.size() % 7 == 0 ? 300 : 0)));
    }
    recording.insert(recording.end(), gap, 0);
    const std::size_t cut_start = recording.size();
    recording.insert(
        recording.end(), whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 6));

    const ChirpMatch match = find_chirp(recording);
    EXPECT_GT(match.correlation, 0.9);
    EXPECT_LT(match.offset_samples, cut_start);
}

// Too short for any whole chirp: nothing is found.
TEST(ChirpSearch, ARecordingShorterThanAChirpFindsNone)
{
    const std::vector<std::int16_t> whole = chirp();
    const std::vector<std::int16_t> part(
        whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    EXPECT_LT(find_chirp(part).correlation, 0.5);
}

} // namespace
} // namespace talvero::test
