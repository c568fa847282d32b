#pragma once

#include "platform/webrtc/gst_handles.h"

#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace talvero::webrtc {

// The entry of a peer connection's send branch: mono signed 16-bit samples
// at the rate given when the connection was made. push() is safe from any
// thread (the capture pushes from its own) and drops the samples until the
// connection is up and after it has closed, since webrtcbin holds its pad
// until then.
//
// The samples go on in whole Opus frames (20 ms), each stamped from the
// running sample count: a receiver's jitter buffer discards packets whose
// RTP timestamps follow the arrival jitter of the pushes instead of the
// audio itself. The encoder waits for a whole frame anyway, so gathering
// one here adds no delay.
class AudioSender {
public:
    AudioSender(GstElementHandle appsrc, int sample_rate_hz);

    void push(std::span<const std::int16_t> samples);

    [[nodiscard]] int sample_rate_hz() const noexcept { return sample_rate_hz_; }

    // Called by the peer connection.
    void open() noexcept;
    void end_of_stream();

private:
    void push_frame();

    GstElementHandle appsrc_;
    int sample_rate_hz_;
    std::size_t frame_samples_;
    std::atomic<bool> open_{false};
    std::mutex mutex_;
    std::vector<std::int16_t> frame_; // guarded by mutex_
    std::optional<GstClockTime> first_timestamp_; // guarded by mutex_
    std::uint64_t samples_sent_ = 0; // guarded by mutex_
};

} // namespace talvero::webrtc
