#pragma once

#include "audio/input_queue.h"
#include "audio/stop_event.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace talvero::audio {

// A block captured by the input stream and the status flags of its callback.
// The samples belong to the consumer until its next request.
struct InputPair {
    std::span<const std::int16_t> block;
    unsigned long status = 0;
};

// What the input generator uses of the front end.
struct InputRoute {
    StopEvent& stop_event;
    InputQueue& q_in;
    std::function<void()> start_stream;
};

// Hands out the input pairs that the input stream captured, waiting for each.
// The first request starts the input stream (unless the run was already
// stopped) and renews the queue; the request after the stop event was set
// ends the run. The front end clears the event when a run begins.
class InputStreamGenerator {
public:
    explicit InputStreamGenerator(InputRoute route);
    InputStreamGenerator(InputStreamGenerator&& other) noexcept;
    InputStreamGenerator& operator=(InputStreamGenerator&&) = delete;
    InputStreamGenerator(const InputStreamGenerator&) = delete;
    InputStreamGenerator& operator=(const InputStreamGenerator&) = delete;
    ~InputStreamGenerator();

    [[nodiscard]] std::optional<InputPair> next();

private:
    void give_back_handed_block() noexcept;

    InputRoute route_;
    bool started_ = false;
    bool finished_ = false;
    AudioBlock* handed_ = nullptr;
};

} // namespace talvero::audio
