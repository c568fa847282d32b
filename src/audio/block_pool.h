#pragma once

#include "audio/audio_block.h"

#include <concurrentqueue/concurrentqueue.h>

#include <memory>
#include <mutex>
#include <vector>

namespace talvero::audio {

// Owns the blocks of one queue and keeps the unused ones for reuse, so that
// an audio callback can hand a block back, or take a ready one, without
// allocating or freeing. Blocks are freed only with the pool.
class BlockPool {
public:
    BlockPool();

    // A reused or new block of that shape (producer side; may allocate).
    [[nodiscard]] AudioBlock* take(SampleStorage storage, std::size_t frames);
    // Makes `count` blocks of that shape ready for take_realtime.
    void reserve(std::size_t count, SampleStorage storage, std::size_t frames);
    void recycle(AudioBlock* block);

    // Real-time side, from one thread at a time: a ready block or nullptr.
    [[nodiscard]] AudioBlock* take_realtime() noexcept;
    // Real-time side, from one thread at a time. A block that finds no room
    // stays owned by the pool and is merely not reused.
    void recycle_realtime(AudioBlock* block) noexcept;

    [[nodiscard]] std::size_t blocks_made() const;

private:
    AudioBlock* make(SampleStorage storage, std::size_t frames);

    mutable std::mutex store_mutex_;
    std::vector<std::unique_ptr<AudioBlock>> store_;
    moodycamel::ConcurrentQueue<AudioBlock*> free_;
    moodycamel::ProducerToken realtime_token_;
};

} // namespace talvero::audio
