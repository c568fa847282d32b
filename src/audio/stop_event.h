#pragma once

#include <atomic>

namespace talvero::audio {

// The front end's stop event, shared by its generators. It also tells whether
// a stop is still under way, so that a consumer waiting for input can tell a
// wake-up item still to come from one that went to a queue it no longer uses.
class StopEvent {
public:
    void set() noexcept { set_.store(true); }
    void clear() noexcept { set_.store(false); }
    [[nodiscard]] bool is_set() const noexcept { return set_.load(); }

    void begin_stop() noexcept { stops_under_way_.fetch_add(1); }
    void end_stop() noexcept { stops_under_way_.fetch_sub(1); }
    [[nodiscard]] bool stop_under_way() const noexcept { return stops_under_way_.load() > 0; }

private:
    std::atomic<bool> set_{false};
    std::atomic<int> stops_under_way_{0};
};

} // namespace talvero::audio
