#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace talvero::audio {

// Gathers samples that arrive in pieces of any length (received frames,
// microphone blocks) and copies them into the output blocks that a
// generator hands out, one whole block at a time. Samples that do not fill
// a block yet stay pending for the next piece. Safe to clear from another
// thread while a fill runs.
class BlockFiller {
public:
    // The next empty block to fill in place, or no value once the generator
    // has ended.
    using NextBlock = std::function<std::optional<std::span<std::int16_t>>()>;

    // Appends `samples` and fills blocks while a block's worth is pending.
    // `block_frames` is the block size expected at first; from then on the
    // size of the last block handed out decides when to ask, since the
    // generator makes its blocks with the live size. Every copy is bounded
    // by the block it fills: a block that grew beyond the pending samples
    // is completed with silence. Returns at once when the generator has
    // ended, keeping the pending samples.
    void fill(std::span<const std::int16_t> samples, std::size_t block_frames, const NextBlock& next_block);

    // Drops the pending samples and forgets the block size.
    void clear();

    [[nodiscard]] std::size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::int16_t> pending_; // guarded by mutex_
    std::optional<std::size_t> block_frames_; // guarded by mutex_
};

} // namespace talvero::audio
