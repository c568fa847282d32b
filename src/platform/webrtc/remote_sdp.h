#pragma once

#include <string>
#include <string_view>

namespace talvero::webrtc {

// The SDP text without the candidate lines that repeat an earlier one of
// the same media section (same component, transport, address and port).
// libnice aborts in relay-only mode when a remote description lists one
// address twice.
[[nodiscard]] std::string without_duplicate_candidates(std::string_view sdp);

// Whether the SDP has an audio section through which its sender sends
// (direction sendrecv or sendonly, the first by default).
[[nodiscard]] bool sends_audio(std::string_view sdp);

} // namespace talvero::webrtc
