#pragma once

#include "platform/webrtc/gst_handles.h"

#include <atomic>
#include <cstdint>
#include <span>

namespace talvero::webrtc {

// The entry of a peer connection's send branch: mono signed 16-bit samples
// at the rate given when the connection was made. push() is safe from any
// thread (the capture pushes from its own) and drops the samples until the
// connection is up and after it has closed, since webrtcbin holds its pad
// until then.
class AudioSender {
public:
    AudioSender(GstElementHandle appsrc, int sample_rate_hz);

    void push(std::span<const std::int16_t> samples);

    [[nodiscard]] int sample_rate_hz() const noexcept { return sample_rate_hz_; }

    // Called by the peer connection.
    void open() noexcept;
    void end_of_stream();

private:
    GstElementHandle appsrc_;
    int sample_rate_hz_;
    std::atomic<bool> open_{false};
};

} // namespace talvero::webrtc
