#pragma once

#include "audio/output_queue.h"
#include "audio/stop_event.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace talvero::audio {

// Where the converted voice goes: to the virtual device and the monitor
// (hear-myself), to the virtual device only (conversion), or the looped-back
// microphone to the monitor only (microphone test).
enum class OutputMode { hear_myself, conversion, test };

// What an output generator uses of the front end.
struct OutputRoute {
    StopEvent& stop_event;
    OutputQueue& q_out; // monitor
    OutputQueue& q_driver; // virtual device
    const std::atomic<double>& volume;
    std::function<std::optional<int>()> out_blocksize;
    std::function<void(OutputMode)> start_streams;
};

// Hands out empty output blocks for the consumer to fill in place, and queues
// each filled block for the streams of its mode at the next request (the
// one-block lag). The first request starts the streams (unless the run was
// already stopped) and renews the queues; a request that finds the stop event
// set queues the last block and ends the run. The front end clears the event
// when a run begins.
class OutputStreamGenerator {
public:
    OutputStreamGenerator(OutputMode mode, OutputRoute route);
    OutputStreamGenerator(OutputStreamGenerator&& other) noexcept;
    OutputStreamGenerator& operator=(OutputStreamGenerator&&) = delete;
    OutputStreamGenerator(const OutputStreamGenerator&) = delete;
    OutputStreamGenerator& operator=(const OutputStreamGenerator&) = delete;
    ~OutputStreamGenerator();

    // The next block to fill (`out_blocksize` samples), or no value at the end.
    // A failure (a stream that cannot start, no block size chosen) ends the run.
    [[nodiscard]] std::optional<std::span<std::int16_t>> next();

    [[nodiscard]] OutputMode mode() const noexcept { return mode_; }

private:
    void begin();
    void queue_handed_block();
    [[nodiscard]] OutputQueue& block_source() const noexcept;

    OutputMode mode_;
    OutputRoute route_;
    bool started_ = false;
    bool finished_ = false;
    AudioBlock* handed_ = nullptr;
};

} // namespace talvero::audio
