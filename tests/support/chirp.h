#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace talvero::test {

// A 300 ms sweep from 200 Hz to 1 kHz at 48000 Hz: easy to find again after
// Opus, resampling and a jitter buffer have bent the waveform.
[[nodiscard]] std::vector<std::int16_t> chirp();

struct ChirpMatch {
    double correlation; // normalised (mean over six pieces), 1 for an exact copy
    std::size_t offset_samples; // where the chirp starts
};

// The best match of chirp() in mono samples at 48000 Hz.
[[nodiscard]] ChirpMatch find_chirp(std::span<const std::int16_t> samples);

} // namespace talvero::test
