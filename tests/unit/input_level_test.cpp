#include "client/input_level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

std::vector<std::int16_t> sine(double amplitude, std::size_t samples = 960)
{
    std::vector<std::int16_t> block(samples);
    for (std::size_t sample = 0; sample < samples; ++sample) {
        block[sample] = static_cast<std::int16_t>(std::lround(
            amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(sample) / 48000.0)));
    }
    return block;
}

struct LevelCase {
    std::string name;
    std::vector<std::int16_t> block;
    int expected;
};

void PrintTo(const LevelCase& value, std::ostream* out)
{
    *out << value.name;
}

class InputLevel : public testing::TestWithParam<LevelCase> { };

TEST_P(InputLevel, MapsTheBlocksLoudnessInDecibelsOntoTheBar)
{
    EXPECT_EQ(talvero::input_level_percent(GetParam().block), GetParam().expected);
}

// A sine's RMS lies 3 dB below its peak: a peak of 0.1 full scale is -23 dBFS.
INSTANTIATE_TEST_SUITE_P(Blocks, InputLevel,
    testing::Values(LevelCase{"Empty", {}, 0}, LevelCase{"Silence", std::vector<std::int16_t>(256, 0), 0},
        LevelCase{"FullScaleSquare", {-32768, 32767, -32768, 32767}, 100},
        LevelCase{"Minus23Dbfs", sine(3276.8), 62}, LevelCase{"Minus43Dbfs", sine(327.68), 28},
        LevelCase{"BelowTheFloor", sine(10.0), 0},
        LevelCase{"OneLoudSampleOfMany",
            [] {
                std::vector<std::int16_t> block(256, 0);
                block[0] = 32767;
                return block;
            }(),
            60}),
    [](const auto& param_info) { return param_info.param.name; });

} // namespace
