#include "platform/webrtc/audio_sender.h"

#include <gst/app/gstappsrc.h>

#include <algorithm>

namespace talvero::webrtc {

namespace {

constexpr int frames_per_second = 50; // 20 ms Opus frames

} // namespace

AudioSender::AudioSender(GstElementHandle appsrc, int sample_rate_hz)
    : appsrc_(std::move(appsrc))
    , sample_rate_hz_(sample_rate_hz)
    , frame_samples_(static_cast<std::size_t>(std::max(1, sample_rate_hz / frames_per_second)))
{
    frame_.reserve(frame_samples_);
}

void AudioSender::push(std::span<const std::int16_t> samples)
{
    if (!open_.load(std::memory_order_acquire) || samples.empty()) {
        return;
    }
    const std::scoped_lock lock(mutex_);
    while (!samples.empty()) {
        const auto taken = std::min(frame_samples_ - frame_.size(), samples.size());
        frame_.insert(frame_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(taken));
        samples = samples.subspan(taken);
        if (frame_.size() == frame_samples_) {
            push_frame();
            frame_.clear();
        }
    }
}

void AudioSender::push_frame()
{
    if (!first_timestamp_) {
        // The stream begins at the pipeline's running time of its first
        // sample, so that the RTCP sender reports map it to the wall clock.
        const GstClockTime now = gst_element_get_current_running_time(appsrc_.get());
        first_timestamp_ = GST_CLOCK_TIME_IS_VALID(now) ? now : 0;
    }
    const auto rate = sample_rate_hz_;
    const GstClockTime start = *first_timestamp_ + gst_util_uint64_scale_int(samples_sent_, GST_SECOND, rate);
    samples_sent_ += frame_.size();
    const GstClockTime end = *first_timestamp_ + gst_util_uint64_scale_int(samples_sent_, GST_SECOND, rate);

    const auto bytes = frame_.size() * sizeof(std::int16_t);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    gst_buffer_fill(buffer, 0, frame_.data(), bytes);
    buffer->pts = start;
    buffer->duration = end - start;
    // Takes the buffer; fails only once the source is flushing or at its end.
    gst_app_src_push_buffer(GST_APP_SRC(appsrc_.get()), buffer);
}

void AudioSender::open() noexcept
{
    open_.store(true, std::memory_order_release);
}

void AudioSender::end_of_stream()
{
    if (open_.exchange(false, std::memory_order_acq_rel)) {
        gst_app_src_end_of_stream(GST_APP_SRC(appsrc_.get()));
    }
}

} // namespace talvero::webrtc
