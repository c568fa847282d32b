#pragma once

#include "platform/webrtc/audio_frame.h"
#include "platform/webrtc/gst_handles.h"

#include <cstdint>
#include <functional>

namespace talvero::webrtc {

inline constexpr int opus_payload_type = 111;

// appsrc (mono S16LE at the capture's rate) → Opus → RTP with the given
// SSRC, as a bin with a ghost "src" pad.
struct SendBranch {
    GstElementHandle bin;
    GstElementHandle appsrc;
};
[[nodiscard]] SendBranch make_send_branch(int sample_rate_hz, std::uint32_t ssrc);

// The codec preference of the audio transceiver. Without the SSRC some peers
// drop every packet; without encoding-params the SDP says OPUS/48000 instead
// of OPUS/48000/2.
[[nodiscard]] GstCapsHandle opus_codec_preferences(std::uint32_t ssrc);

// Called on the branch's streaming thread.
struct ReceiveHandlers {
    std::function<void(AudioFrame)> on_frame;
    std::function<void()> on_end_of_stream;
};

// RTP → Opus decoder → 20 ms frames of AudioFrame's layout → appsink, as a
// bin with a ghost "sink" pad. It runs on the jitter buffer's thread: a
// queue of its own would only add a thread and 50 wake-ups a second.
[[nodiscard]] GstElementHandle make_receive_branch(ReceiveHandlers handlers);

} // namespace talvero::webrtc
