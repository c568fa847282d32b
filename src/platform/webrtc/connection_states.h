#pragma once

#include <string_view>

namespace talvero::webrtc {

enum class ConnectionState { new_, connecting, connected, disconnected, failed, closed };
enum class IceConnectionState { new_, checking, connected, completed, failed, disconnected, closed };
enum class IceGatheringState { new_, gathering, complete };
enum class SignalingState {
    stable,
    closed,
    have_local_offer,
    have_remote_offer,
    have_local_pranswer,
    have_remote_pranswer
};

// The names a WebRTC application knows them by: "new", "connected",
// "have-local-offer", ...
[[nodiscard]] std::string_view to_string(ConnectionState state);
[[nodiscard]] std::string_view to_string(IceConnectionState state);
[[nodiscard]] std::string_view to_string(IceGatheringState state);
[[nodiscard]] std::string_view to_string(SignalingState state);

} // namespace talvero::webrtc
