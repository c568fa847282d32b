/*
 * Keeps one sample vector per storage kind, with a frame count that may be shorter than the active
 * vector.
 */
#include "audio/audio_block.h"

namespace talvero::audio {

AudioBlock::AudioBlock(SampleStorage storage, std::size_t frames)
    : storage_(storage)
{
    reshape(storage, frames);
}

void AudioBlock::reshape(SampleStorage storage, std::size_t frames)
{
    storage_ = storage;
    frames_ = frames;
    if (storage == SampleStorage::pcm16 && pcm_.size() < frames) {
        pcm_.resize(frames);
    }
    if (storage == SampleStorage::scaled && scaled_.size() < frames) {
        scaled_.resize(frames);
    }
}

bool AudioBlock::set_frames_within_capacity(std::size_t frames) noexcept
{
    // Only the active vector counts: after 480 pcm16 frames and a cut to 160, 480 fits again,
    // while 481 returns false and leaves 160.
    const std::size_t capacity = storage_ == SampleStorage::pcm16 ? pcm_.size() : scaled_.size();
    if (frames > capacity) {
        return false;
    }
    frames_ = frames;
    return true;
}

} // namespace talvero::audio
