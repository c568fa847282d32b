#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvero::webrtc {

// One decoded frame of a received track: signed 16-bit samples, channels
// interleaved in one plane.
struct AudioFrame {
    static constexpr int channel_count = 2;
    static constexpr int sample_rate_hz = 48000;
    static constexpr std::size_t samples_per_channel = 960; // 20 ms

    std::vector<std::int16_t> interleaved_samples;
};

} // namespace talvero::webrtc
