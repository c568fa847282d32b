#pragma once

#include <string>
#include <string_view>

namespace talvero::webrtc {

// The SDP text without the candidate lines that repeat an earlier one of
// the same media section (same component, transport, address and port).
// libnice aborts in relay-only mode when a remote description lists one
// address twice.
[[nodiscard]] std::string without_duplicate_candidates(std::string_view sdp);

} // namespace talvero::webrtc
