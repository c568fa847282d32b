#pragma once

#include "audio/block_pool.h"
#include "audio/sample_format.h"
#include "audio/swappable_queue.h"

#include <concurrentqueue/concurrentqueue.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace talvero::audio {

// The blocks waiting for one output stream, and that stream's callback.
// A producer puts filled blocks; the callback plays the oldest one per call,
// or holds the last sample it played while the queue is empty. The queue
// holds at most `bound_blocks`: a put beyond that drops the oldest block, so a
// producer that runs ahead of its device cannot make the delay grow.
class OutputQueue {
public:
    explicit OutputQueue(std::size_t bound_blocks);

    // Producer side (never the callback).
    [[nodiscard]] AudioBlock* take_empty_block(SampleStorage storage, std::size_t frames);
    void put(AudioBlock* block);
    void give_back(AudioBlock* block);
    // Replaces the queue with a new, empty one; blocks still waiting are reused.
    void renew();

    [[nodiscard]] std::size_t queued_blocks();
    [[nodiscard]] std::uint64_t dropped_blocks() const noexcept { return dropped_blocks_.load(); }
    // Blocks the callback skipped to drain a queue that stayed ahead.
    [[nodiscard]] std::uint64_t skipped_blocks() const noexcept { return skipped_blocks_.load(); }

    // Callbacks in a row that found a block waiting behind the one they play
    // before one block is skipped: about a second at 20 ms blocks. Blocks
    // left by a burst arrive and leave at the same rate afterwards, so a
    // bound alone would keep their delay for the whole session.
    static constexpr std::uint32_t skip_after_callbacks_ahead = 50;
    [[nodiscard]] std::size_t bound_blocks() const noexcept { return bound_blocks_; }

    // How many of the blocks played so far waited each whole number of
    // milliseconds between put and the callback that took them; the last
    // bin counts the longer waits too.
    static constexpr std::size_t wait_bins = 101;
    using WaitCounts = std::array<std::uint64_t, wait_bins>;
    [[nodiscard]] WaitCounts wait_counts() const noexcept;
    [[nodiscard]] std::size_t blocks_made() const { return pool_.blocks_made(); }

    // The stream callback: fills `frames` frames of `channels` interleaved
    // samples in `buffer`. Never waits, locks, allocates or frees.
    void play(void* buffer, unsigned long frames, SampleFormat format, int channels) noexcept;
    [[nodiscard]] std::int16_t last_sample() const noexcept
    {
        return last_sample_.load(std::memory_order_relaxed);
    }

private:
    using Blocks = moodycamel::ConcurrentQueue<AudioBlock*>;

    std::size_t bound_blocks_;
    BlockPool pool_;
    SwappableQueue<Blocks> blocks_;
    std::atomic<std::uint64_t> dropped_blocks_{0};
    std::atomic<std::uint64_t> skipped_blocks_{0};
    std::array<std::atomic<std::uint64_t>, wait_bins> wait_counts_{};
    std::uint32_t callbacks_ahead_ = 0; // the callback's own
    std::atomic<std::int16_t> last_sample_{0};
};

} // namespace talvero::audio
