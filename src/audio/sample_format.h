#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace talvero::audio {

// Sample types of the streams, by the names the front end is given.
enum class SampleFormat { int16, float32 };

// "int16" or "float32"; throws InvalidValueError for any other name.
[[nodiscard]] SampleFormat sample_format_named(std::string_view dtype);

// A floating-point sample value as a signed 16-bit sample: truncated toward
// zero inside the range, saturated outside it (NaN plays as silence).
[[nodiscard]] inline std::int16_t saturate_to_int16(double value) noexcept
{
    constexpr double lowest = std::numeric_limits<std::int16_t>::min();
    constexpr double highest = std::numeric_limits<std::int16_t>::max();
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= lowest) {
        return std::numeric_limits<std::int16_t>::min();
    }
    if (value >= highest) {
        return std::numeric_limits<std::int16_t>::max();
    }
    return static_cast<std::int16_t>(value);
}

} // namespace talvero::audio
