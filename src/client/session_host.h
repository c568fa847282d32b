#pragma once

#include "platform/webrtc/ice_servers.h"

#include <QSslConfiguration>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace talvero {

namespace audio {
class WebRTCAudioFrontend;
}

// The engine state of the streaming client.
enum class State : int {
    PENDING = 1, // no session is connected
    STARTED = 2, // declared; nothing sets it
    WARMED_UP = 3, // connected, microphone attached
    FAILED = 4, // the peer connection failed
};

// The peer connection may stay "connecting" for good when the peer cannot be
// reached, without ever reporting "failed": the warm-up wait gives up then.
inline constexpr std::chrono::seconds default_warm_up_timeout{15};
// How long the service may take to answer the offer.
inline constexpr std::chrono::seconds default_answer_timeout{20};

// How long a session waits for the service.
struct SessionTimeouts {
    std::chrono::milliseconds warm_up = default_warm_up_timeout;
    std::chrono::milliseconds answer = default_answer_timeout;
};

// What every session of a client works with; the client owns it all and
// outlives its sessions.
struct SessionContext {
    audio::WebRTCAudioFrontend& frontend;
    const webrtc::IceServers& ice_servers;
    const std::string& network_address;
    const QSslConfiguration& tls;
    SessionTimeouts timeouts;
};

// What a session asks of its client and tells it, on the session's thread.
class SessionHost {
public:
    // The forwarded fields, read when the signalling starts.
    [[nodiscard]] virtual std::optional<std::string> token() const = 0;
    [[nodiscard]] virtual std::optional<std::string> language() const = 0;
    [[nodiscard]] virtual std::optional<std::string> gender() const = 0;
    [[nodiscard]] virtual std::optional<std::string> voice() const = 0;

    // True when warmed up; throws std::runtime_error("Connection failed")
    // when the peer connection failed.
    [[nodiscard]] virtual bool is_warmed_up() const = 0;
    virtual void set_engine_state(State state) noexcept = 0;
    virtual void warmed_up() const = 0;
    virtual void finished() const = 0;
    // Appends received samples and hands every full block to `fill`, which
    // returns false once the front end's producer has ended.
    virtual void take_pending_blocks(std::span<const std::int16_t> samples, std::size_t block_frames,
        const std::function<bool(std::span<const std::int16_t>)>& fill)
        = 0;

protected:
    SessionHost() = default;
    SessionHost(const SessionHost&) = default;
    SessionHost& operator=(const SessionHost&) = default;
    SessionHost(SessionHost&&) = default;
    SessionHost& operator=(SessionHost&&) = default;
    ~SessionHost() = default;
};

} // namespace talvero
