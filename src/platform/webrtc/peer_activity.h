#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace talvero::webrtc {

// When the remote peer was last heard from: an RTP or RTCP packet of its
// own. Marked on GStreamer's streaming threads, read on the connection's.
class PeerActivity {
public:
    using Clock = std::chrono::steady_clock;

    void heard() noexcept
    {
        last_heard_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
    }

    [[nodiscard]] Clock::duration silent_for() const noexcept
    {
        return Clock::now().time_since_epoch() - Clock::duration(last_heard_.load(std::memory_order_relaxed));
    }

private:
    std::atomic<Clock::rep> last_heard_{Clock::now().time_since_epoch().count()};
};

} // namespace talvero::webrtc
