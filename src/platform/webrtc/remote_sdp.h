#pragma once

#include "platform/webrtc/gst_handles.h"

#include <string>

namespace talvero::webrtc {

// The parsed description, or InvalidValueError when the text is no SDP
// with at least one media section.
[[nodiscard]] GstSdpMessageHandle parse_remote_sdp(const std::string& text);

// Drops the candidates that repeat an earlier one of the same media section
// (same component, transport, address and port). libnice aborts in
// relay-only mode when a remote description lists one address twice.
void remove_duplicate_candidates(GstSDPMessage& message);

// Whether the description has an audio section through which its sender
// sends: direction sendrecv or sendonly, taken from the section, else from
// the session level, else sendrecv.
[[nodiscard]] bool sends_audio(const GstSDPMessage& message);

} // namespace talvero::webrtc
