#pragma once

#include <cstdint>
#include <span>

namespace talvero {

// The level of one microphone block for the input-level bar, 0 to 100: the
// block's RMS in dBFS mapped linearly from -60 dBFS (0, and anything quieter)
// to 0 dBFS (100), rounded. Speech at a usual distance lands in the upper half.
[[nodiscard]] int input_level_percent(std::span<const std::int16_t> block) noexcept;

} // namespace talvero
