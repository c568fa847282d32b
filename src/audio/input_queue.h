#pragma once

#include "audio/block_pool.h"
#include "audio/sample_format.h"
#include "audio/stop_event.h"
#include "audio/swappable_queue.h"

#include <concurrentqueue/blockingconcurrentqueue.h>

#include <atomic>
#include <cstdint>
#include <optional>

namespace talvero::audio {

// A captured block and the status flags of the callback that captured it.
struct InputItem {
    AudioBlock* block = nullptr;
    unsigned long status = 0;
};

// The blocks captured by the input stream's callback, waiting for the input
// generator. Capture takes a ready block from the pool (the consumer hands
// each block back), so the callback never allocates.
class InputQueue {
public:
    // Blocks ready for capture, each long enough for the largest block size.
    static constexpr std::size_t ready_blocks = 64;
    static constexpr std::size_t largest_block_frames = 2048;

    InputQueue();

    // The stream callback: copies the first channel of `frames` interleaved
    // frames. A capture that finds no ready block is dropped and counted.
    void capture(const void* buffer, unsigned long frames, SampleFormat format, int channels,
        unsigned long status) noexcept;

    // Puts the wake-up item: one frame of value 0 with the status value 1.
    void put_wake_up();
    // Replaces the queue with a new, empty one; waiting blocks are reused.
    void renew();
    // Waits for the oldest item. Gives up, with no value, only when `stop` is
    // set, no stop is under way, and nothing is left to take.
    [[nodiscard]] std::optional<InputItem> wait_next(const StopEvent& stop);
    void give_back(AudioBlock* block);

    [[nodiscard]] std::size_t queued_items();
    [[nodiscard]] std::uint64_t dropped_captures() const noexcept { return dropped_captures_.load(); }

private:
    struct Items {
        Items();
        moodycamel::BlockingConcurrentQueue<InputItem> queue;
        moodycamel::ProducerToken realtime_token;
    };

    // A queue that is no longer used gives its waiting blocks back to the
    // pool, on the thread that lets go of it last (never the callback).
    [[nodiscard]] std::shared_ptr<Items> make_items();

    BlockPool pool_;
    SwappableQueue<Items> items_;
    std::atomic<std::uint64_t> dropped_captures_{0};
};

} // namespace talvero::audio
