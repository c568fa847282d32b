/*
 * Turns a block of samples into a meter reading by way of its RMS and decibels.
 */
#include "client/input_level.h"

#include <algorithm>
#include <cmath>

namespace talvero {

namespace {

constexpr double full_scale = 32768.0;
constexpr double floor_dbfs = -60.0;

} // namespace

int input_level_percent(std::span<const std::int16_t> block) noexcept
{
    if (block.empty()) {
        return 0;
    }
    double energy = 0.0;
    for (const std::int16_t sample : block) {
        energy += static_cast<double>(sample) * static_cast<double>(sample);
    }
    const double rms = std::sqrt(energy / static_cast<double>(block.size())) / full_scale;
    // Silence stops here, since log10(0) is minus infinity.
    if (rms <= 0.0) {
        return 0;
    }
    const double dbfs = 20.0 * std::log10(rms);
    // An RMS of 0.1 is -20 dBFS: (-20 + 60) / 60 * 100 = 66.7, returned as 67.
    const double percent = (dbfs - floor_dbfs) / -floor_dbfs * 100.0;
    return static_cast<int>(std::lround(std::clamp(percent, 0.0, 100.0)));
}

} // namespace talvero
