#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvero::webrtc {

// Whether candidates other than TURN relays may be used.
enum class IceTransportPolicy { all, relay_only };

struct TurnServer {
    std::string host; // host[:port]; no port means the TURN default 3478
    std::string user;
    std::string credential;
};

// The ICE servers of one peer connection. The ICE agent takes one STUN
// server only.
struct IceServers {
    std::optional<std::string> stun_url; // "stun:host:port"
    std::optional<TurnServer> turn;
    IceTransportPolicy policy = IceTransportPolicy::all;
};

// The first STUN server of the build's list and the build's TURN server.
[[nodiscard]] IceServers ice_servers_from_build_settings(IceTransportPolicy policy = IceTransportPolicy::all);

// "stun:host:port" (or "stun://host:port") as the ICE agent wants it:
// "stun://host:port". InvalidValueError for another scheme.
[[nodiscard]] std::string stun_server_url(std::string_view stun_url);

// Whether the STUN server is the TURN server's own address. libnice then
// takes the binding reply for relayed data and drops it, so gathering waits
// out the STUN time-out; the TURN allocation reports the mapped address
// anyway, so that STUN server adds nothing.
[[nodiscard]] bool stun_is_the_turn_server(const IceServers& servers);

// "turn://user:credential@host:port" with user and credential
// percent-encoded: a raw ':' or '@' in them would silently give no relay
// candidate.
[[nodiscard]] std::string turn_server_url(const TurnServer& server);

} // namespace talvero::webrtc
