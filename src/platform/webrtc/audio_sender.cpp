#include "platform/webrtc/audio_sender.h"

#include <gst/app/gstappsrc.h>

namespace talvero::webrtc {

AudioSender::AudioSender(GstElementHandle appsrc, int sample_rate_hz)
    : appsrc_(std::move(appsrc))
    , sample_rate_hz_(sample_rate_hz)
{
}

void AudioSender::push(std::span<const std::int16_t> samples)
{
    if (!open_.load(std::memory_order_acquire) || samples.empty()) {
        return;
    }
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, samples.size_bytes(), nullptr);
    gst_buffer_fill(buffer, 0, samples.data(), samples.size_bytes());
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
