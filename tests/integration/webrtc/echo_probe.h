#pragma once

#include "platform/webrtc/audio_frame.h"
#include "platform/webrtc/audio_sender.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace talvero::test {

// A known signal for the round trip through the echo: silence, a short
// chirp, silence, pushed in real time (20 ms chunks) from a thread of its
// own like the capture's; and the search for it in what came back.
class EchoProbe {
public:
    static constexpr int sample_rate_hz = 48000;
    static constexpr std::chrono::milliseconds lead_in{400};
    static constexpr std::chrono::milliseconds chirp_length{300};
    static constexpr std::chrono::milliseconds total_length{2000};

    [[nodiscard]] static std::vector<std::int16_t> signal();

    // Starts pushing the signal; stops at its end or when destroyed.
    explicit EchoProbe(std::shared_ptr<webrtc::AudioSender> sender);

    // The wall-clock time at which the chirp's first sample was pushed.
    [[nodiscard]] std::chrono::steady_clock::time_point chirp_pushed_at() const;

    struct Match {
        double correlation; // normalised (mean over six pieces), 1 for an exact copy
        std::size_t offset_samples; // where the chirp starts in the received samples
    };
    // The best match of the chirp in the first channel of the frames.
    [[nodiscard]] static Match find_chirp(const std::vector<webrtc::AudioFrame>& frames);

private:
    std::chrono::steady_clock::time_point started_at_;
    std::jthread feeder_;
};

} // namespace talvero::test
