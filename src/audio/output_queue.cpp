/*
 * Moves blocks from a producer to an output stream's callback and back into a pool for reuse. put
 * stamps and queues a block, dropping the oldest ones at the bound; play takes one block per
 * callback, converts it to the stream's format, copies it to every channel and recycles it. The
 * last value played is kept across calls to fill whatever no block covers. Delay is limited both
 * by the bound in put and by the occasional skip in play.
 */
#include "audio/output_queue.h"

#include <algorithm>

namespace talvero::audio {

namespace {

// Maps -32768 to -1.0 and 16384 to 0.5; the largest int16 value lands just below 1.0.
constexpr float float32_full_scale = 32768.0F;

template <class Sample> Sample stream_sample(std::int16_t value) noexcept
{
    if constexpr (std::is_same_v<Sample, float>) {
        return static_cast<float>(value) / float32_full_scale;
    } else {
        return value;
    }
}

// `frames` is the end of the range, not its length: with first_frame 480, frames 960 and two
// channels, samples 960 to 1919 are filled.
template <class Sample>
void write_frames(
    Sample* out, std::size_t first_frame, std::size_t frames, int channels, std::int16_t value) noexcept
{
    const auto width = static_cast<std::size_t>(channels);
    std::fill(out + first_frame * width, out + frames * width, stream_sample<Sample>(value));
}

// Writes as many frames as there are values, so the caller must first cut the span to the buffer.
// The result is the last value as int16, before any float conversion, so it can be held in either
// stream format.
template <class Sample, class Value, class Convert>
std::int16_t write_values(Sample* out, std::span<const Value> values, int channels, Convert convert) noexcept
{
    const auto width = static_cast<std::size_t>(channels);
    std::int16_t last = 0;
    for (std::size_t frame = 0; frame < values.size(); ++frame) {
        last = convert(values[frame]);
        for (std::size_t channel = 0; channel < width; ++channel) {
            out[frame * width + channel] = stream_sample<Sample>(last);
        }
    }
    return last;
}

// Plays `block` into the first frames of `out`; returns the last value played.
template <class Sample>
std::int16_t write_block(
    Sample* out, const AudioBlock& block, std::size_t frames, int channels, std::int16_t last) noexcept
{
    // With a 960-frame buffer and a 480-frame block, 480 frames are played and the other 480 hold
    // the last value. Of a longer block only the first `frames` values are played.
    const std::size_t played = std::min(frames, block.frames());
    if (played > 0) {
        // Scaled blocks hold doubles that may lie outside the int16 range, so they are saturated
        // here.
        last = block.storage() == SampleStorage::pcm16
            ? write_values(out, block.pcm().first(played), channels, [](std::int16_t value) { return value; })
            : write_values(out, block.scaled().first(played), channels,
                [](double value) { return saturate_to_int16(value); });
    }
    // A block shorter than the callback's buffer (the block size changed
    // under a running stream) is followed by its last sample.
    write_frames(out, played, frames, channels, last);
    return last;
}

} // namespace

// A bound of 0 counts as 1, since put always queues the block it is given.
OutputQueue::OutputQueue(std::size_t bound_blocks)
    : bound_blocks_(std::max<std::size_t>(1, bound_blocks))
    , blocks_(std::make_shared<Blocks>())
{
}

AudioBlock* OutputQueue::take_empty_block(SampleStorage storage, std::size_t frames)
{
    return pool_.take(storage, frames);
}

void OutputQueue::give_back(AudioBlock* block)
{
    pool_.recycle(block);
}

void OutputQueue::put(AudioBlock* block)
{
    // Stamped before queueing, because the callback may take the block and read the time as soon
    // as it is queued.
    block->mark_queued(std::chrono::steady_clock::now());
    blocks_.with_current([this, block](Blocks& blocks) {
        AudioBlock* oldest = nullptr;
        // With a bound of 3 and 3 blocks waiting, one is dropped and the new one makes 3 again.
        // The callback may empty the queue meanwhile; the failed dequeue then ends the loop.
        while (blocks.size_approx() >= bound_blocks_ && blocks.try_dequeue(oldest)) {
            pool_.recycle(oldest);
            dropped_blocks_.fetch_add(1);
        }
        blocks.enqueue(block);
    });
}

// Blocks discarded here are not counted as dropped. last_sample_ stays as it was, so the callback
// goes on holding that value until a new block comes.
void OutputQueue::renew()
{
    const auto old = blocks_.renew(std::make_shared<Blocks>());
    AudioBlock* stale = nullptr;
    while (old->try_dequeue(stale)) {
        pool_.recycle(stale);
    }
}

// The bins are read one after another, so a result taken during playback may mix counts from
// slightly different moments.
OutputQueue::WaitCounts OutputQueue::wait_counts() const noexcept
{
    WaitCounts counts{};
    std::ranges::transform(wait_counts_, counts.begin(),
        [](const auto& count) { return count.load(std::memory_order_relaxed); });
    return counts;
}

std::size_t OutputQueue::queued_blocks()
{
    return blocks_.with_current([](Blocks& blocks) { return blocks.size_approx(); });
}

void OutputQueue::play(void* buffer, unsigned long frames, SampleFormat format, int channels) noexcept
{
    AudioBlock* block = nullptr;
    AudioBlock* skipped = nullptr;
    blocks_.use_realtime([this, &block, &skipped](Blocks& blocks) {
        if (!blocks.try_dequeue(block)) {
            block = nullptr;
        }
        // Counts callbacks in a row that leave something waiting; a single one that empties the
        // queue starts the count again. The 50th plays its own block and discards the one behind
        // it, shortening the queue by one block.
        callbacks_ahead_ = blocks.size_approx() > 0 ? callbacks_ahead_ + 1 : 0;
        if (callbacks_ahead_ >= skip_after_callbacks_ahead) {
            callbacks_ahead_ = 0;
            if (!blocks.try_dequeue(skipped)) {
                skipped = nullptr;
            }
        }
    });
    if (skipped != nullptr) {
        pool_.recycle_realtime(skipped);
        skipped_blocks_.fetch_add(1, std::memory_order_relaxed);
    }
    std::int16_t last = last_sample_.load(std::memory_order_relaxed);
    // Holding the last value avoids the jump to zero that would be heard as a click. Before the
    // first block that value is 0, which is silence.
    if (block == nullptr) {
        if (format == SampleFormat::float32) {
            write_frames(static_cast<float*>(buffer), 0, frames, channels, last);
        } else {
            write_frames(static_cast<std::int16_t*>(buffer), 0, frames, channels, last);
        }
        return;
    }
    const auto waited = std::chrono::steady_clock::now() - block->queued_at();
    const auto waited_ms = std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
    // A wait of 37.9 ms is cut to 37 and counted in bin 37; one of 250 ms goes to bin 100, the
    // last.
    const auto bin = static_cast<std::size_t>(std::clamp<std::int64_t>(waited_ms, 0, wait_bins - 1));
    // The bin is clamped into the array above; at() could throw here.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
    wait_counts_[bin].fetch_add(1, std::memory_order_relaxed);
    if (format == SampleFormat::float32) {
        last = write_block(static_cast<float*>(buffer), *block, frames, channels, last);
    } else {
        last = write_block(static_cast<std::int16_t*>(buffer), *block, frames, channels, last);
    }
    last_sample_.store(last, std::memory_order_relaxed);
    // Recycled only after its samples have been written out, since the producer may refill it from
    // then on.
    pool_.recycle_realtime(block);
}

} // namespace talvero::audio
