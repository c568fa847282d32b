/*
 * Lends out blocks by pointer: store_ keeps them under a mutex, while free_, a lock-free queue,
 * passes round pointers to the idle ones. The real-time calls touch only free_, so they never wait
 * for that mutex. A block recycled twice could reach two users at once.
 */
#include "audio/block_pool.h"

namespace talvero::audio {

namespace {

// Room for far more blocks than a bounded queue ever has in circulation.
constexpr std::size_t free_capacity_blocks = 256;

} // namespace

BlockPool::BlockPool()
    : free_(free_capacity_blocks)
    , realtime_token_(free_)
{
    // The token's producer gets its storage now, not in the first callback.
    AudioBlock* primer = nullptr;
    free_.enqueue(realtime_token_, primer);
    while (free_.try_dequeue(primer)) { }
}

AudioBlock* BlockPool::make(SampleStorage storage, std::size_t frames)
{
    const std::lock_guard lock(store_mutex_);
    // Growth of the vector moves the owning pointers, not the blocks, so pointers handed out
    // earlier stay valid.
    return store_.emplace_back(std::make_unique<AudioBlock>(storage, frames)).get();
}

AudioBlock* BlockPool::take(SampleStorage storage, std::size_t frames)
{
    AudioBlock* block = nullptr;
    if (!free_.try_dequeue(block) || block == nullptr) {
        return make(storage, frames);
    }
    // Reshaping does not clear the block, so a reused one can still hold old samples.
    block->reshape(storage, frames);
    return block;
}

void BlockPool::reserve(std::size_t count, SampleStorage storage, std::size_t frames)
{
    for (std::size_t made = 0; made < count; ++made) {
        free_.enqueue(make(storage, frames));
    }
}

void BlockPool::recycle(AudioBlock* block)
{
    free_.enqueue(block);
}

AudioBlock* BlockPool::take_realtime() noexcept
{
    AudioBlock* block = nullptr;
    return free_.try_dequeue(block) ? block : nullptr;
}

void BlockPool::recycle_realtime(AudioBlock* block) noexcept
{
    // try_enqueue fails rather than allocate, which a callback could not afford.
    static_cast<void>(free_.try_enqueue(realtime_token_, block));
}

std::size_t BlockPool::blocks_made() const
{
    const std::lock_guard lock(store_mutex_);
    return store_.size();
}

} // namespace talvero::audio
