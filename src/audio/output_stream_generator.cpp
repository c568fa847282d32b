/*
 * Lends empty blocks to a producer and queues each one, once filled, on the next request. The mode
 * picks the path: test blocks go to q_out, the others to q_driver, and hear_myself also sends a
 * volume-scaled copy to q_out. The caller must finish writing a block before it calls next again.
 * A stop or an exception ends the run for good.
 */
#include "audio/output_stream_generator.h"

#include "common/exceptions.h"

#include <utility>

namespace talvero::audio {

OutputStreamGenerator::OutputStreamGenerator(OutputMode mode, OutputRoute route)
    : mode_(mode)
    , route_(std::move(route))
{
}

OutputStreamGenerator::OutputStreamGenerator(OutputStreamGenerator&& other) noexcept
    : mode_(other.mode_)
    , route_(std::move(other.route_))
    , started_(other.started_)
    , finished_(other.finished_)
    , handed_(std::exchange(other.handed_, nullptr))
{
}

// A block that was lent but never followed by another request returns to its pool unplayed.
OutputStreamGenerator::~OutputStreamGenerator()
{
    if (handed_ != nullptr) {
        block_source().give_back(handed_);
    }
}

// Each queue recycles into its own pool, so a block must be taken from the queue that will later
// play it.
OutputQueue& OutputStreamGenerator::block_source() const noexcept
{
    return mode_ == OutputMode::test ? route_.q_out : route_.q_driver;
}

void OutputStreamGenerator::begin()
{
    // Streams start before the renewal, so blocks left from an earlier run are discarded; a queue
    // the mode does not use is left alone.
    route_.start_streams(mode_);
    if (mode_ != OutputMode::conversion) {
        route_.q_out.renew();
    }
    if (mode_ != OutputMode::test) {
        route_.q_driver.renew();
    }
}

void OutputStreamGenerator::queue_handed_block()
{
    // Clearing handed_ first keeps the destructor from giving back a block that is already queued.
    AudioBlock* const block = std::exchange(handed_, nullptr);
    if (block == nullptr) {
        return;
    }
    if (mode_ == OutputMode::test) {
        route_.q_out.put(block);
        return;
    }
    route_.q_driver.put(block);
    if (mode_ == OutputMode::hear_myself) {
        const double volume = route_.volume.load();
        const auto samples = block->pcm();
        AudioBlock* const copy = route_.q_out.take_empty_block(SampleStorage::scaled, samples.size());
        const auto scaled = copy->scaled();
        for (std::size_t frame = 0; frame < samples.size(); ++frame) {
            // Neither rounded nor clamped here: 1001 at volume 0.5 stays 500.5 until the callback
            // converts it.
            scaled[frame] = static_cast<double>(samples[frame]) * volume;
        }
        route_.q_out.put(copy);
    }
}

std::optional<std::span<std::int16_t>> OutputStreamGenerator::next()
{
    if (finished_) {
        return std::nullopt;
    }
    try {
        if (!started_) {
            started_ = true;
            begin();
        } else {
            // Runs before the stop check, so the block filled last is still queued when the run
            // ends.
            queue_handed_block();
        }
        if (route_.stop_event.is_set()) {
            finished_ = true;
            return std::nullopt;
        }
        // Read on every request, so a changed block size applies from the next block on.
        const std::optional<int> blocksize = route_.out_blocksize();
        if (!blocksize || *blocksize <= 0) {
            throw InvalidValueError("No output block size has been chosen");
        }
        handed_ = block_source().take_empty_block(SampleStorage::pcm16, static_cast<std::size_t>(*blocksize));
        return handed_->pcm();
    } catch (...) {
        finished_ = true;
        throw;
    }
}

} // namespace talvero::audio
