#pragma once

#include <string>
#include <vector>

namespace talvero::webrtc {

// The addresses the ICE agent gathers host candidates on: every IPv4
// address of the machine, loopback included (libnice's own discovery skips
// it, and a loopback-only machine would gather nothing), and the IPv6
// addresses that are neither loopback nor link-local.
[[nodiscard]] std::vector<std::string> local_ice_addresses();

} // namespace talvero::webrtc
