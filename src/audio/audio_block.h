#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace talvero::audio {

// How a block holds its samples: as signed 16-bit samples, or as the
// floating-point products of the monitor copy.
enum class SampleStorage { pcm16, scaled };

// One channel of audio samples. Blocks are made on the producer's thread and
// travel between threads by pointer; their storage only grows, so a block can
// be reused for any smaller length without allocating.
class AudioBlock {
public:
    AudioBlock(SampleStorage storage, std::size_t frames);

    // Changes storage and length; may allocate (producer side only).
    void reshape(SampleStorage storage, std::size_t frames);
    // Changes the length without allocating; false when it does not fit.
    [[nodiscard]] bool set_frames_within_capacity(std::size_t frames) noexcept;

    [[nodiscard]] SampleStorage storage() const noexcept { return storage_; }
    [[nodiscard]] std::size_t frames() const noexcept { return frames_; }
    [[nodiscard]] std::span<std::int16_t> pcm() noexcept { return {pcm_.data(), frames_}; }
    [[nodiscard]] std::span<const std::int16_t> pcm() const noexcept { return {pcm_.data(), frames_}; }
    [[nodiscard]] std::span<double> scaled() noexcept { return {scaled_.data(), frames_}; }
    [[nodiscard]] std::span<const double> scaled() const noexcept { return {scaled_.data(), frames_}; }

    // When the block was last put in a queue.
    void mark_queued(std::chrono::steady_clock::time_point at) noexcept { queued_at_ = at; }
    [[nodiscard]] std::chrono::steady_clock::time_point queued_at() const noexcept { return queued_at_; }

private:
    SampleStorage storage_;
    std::size_t frames_ = 0;
    std::vector<std::int16_t> pcm_;
    std::vector<double> scaled_;
    std::chrono::steady_clock::time_point queued_at_;
};

} // namespace talvero::audio
