/*
 * Cuts a stream of samples into whole blocks: fill appends to the pending buffer, copies from its
 * front and erases the copied part once, at the end.
 */
#include "audio/block_filler.h"

#include <algorithm>

namespace talvero::audio {

void BlockFiller::fill(
    std::span<const std::int16_t> samples, std::size_t block_frames, const NextBlock& next_block)
{
    const std::scoped_lock lock(mutex_);
    pending_.insert(pending_.end(), samples.begin(), samples.end());
    std::size_t taken = 0;
    while (true) {
        const std::size_t wanted = block_frames_.value_or(block_frames);
        // Zero must end the loop, as the pending count can never fall below it.
        if (wanted == 0 || pending_.size() - taken < wanted) {
            break;
        }
        // Runs with mutex_ held, so the callback must not call back into this filler.
        const std::optional<std::span<std::int16_t>> block = next_block();
        if (!block) {
            break; // the front end was stopped
        }
        // With 480 wanted, 500 pending and a block of 640, 500 samples are copied, 140 zeros
        // follow, and 640 is wanted next.
        const auto copied = std::min(block->size(), pending_.size() - taken);
        const auto first = pending_.begin() + static_cast<std::ptrdiff_t>(taken);
        std::ranges::copy(first, first + static_cast<std::ptrdiff_t>(copied), block->begin());
        std::ranges::fill(block->subspan(copied), std::int16_t{0});
        taken += copied;
        block_frames_ = block->size();
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
}

void BlockFiller::clear()
{
    const std::scoped_lock lock(mutex_);
    pending_.clear();
    block_frames_.reset();
}

std::size_t BlockFiller::pending() const
{
    const std::scoped_lock lock(mutex_);
    return pending_.size();
}

} // namespace talvero::audio
