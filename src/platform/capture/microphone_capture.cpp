/*
 * Opens a device input on the calling thread, so that a device failure surfaces as an exception
 * from the constructor, then hands the open input to a capture thread. Each pass there reads a
 * packet, decodes it and sends the resulting frames through the denoise filter, which is given the
 * sample handler. Two signals end the loop: the stop token, tested between reads, and stopping_,
 * which FFmpeg polls through the interrupt callback while a read blocks.
 */
#include "platform/capture/microphone_capture.h"

#include "common/exceptions.h"
#include "common/failure_boundary.h"
#include "common/utils.h"
#include "platform/threads/thread_name.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <string>

namespace talvero::capture {

namespace {

// The send branch's Opus frames are 20 ms long.
constexpr int opus_frames_per_second = 50;

[[noreturn]] void fail_to_open(const CaptureInput& input, const std::string& why)
{
    throw InvalidValueError(
        fmt::format("Cannot open the microphone \"{}\" ({}): {}", input.url, input.format, why));
}

// A device input whose header already describes its audio needs no probing,
// which would only wait for the device's first packet: a whole fragment.
bool describes_its_audio(const AVFormatContext& context)
{
    // One audio stream with a known codec, rate and channel count is enough; the other streams may
    // be incomplete.
    return std::ranges::any_of(std::span(context.streams, context.nb_streams), [](const AVStream* stream) {
        const AVCodecParameters& codec = *stream->codecpar;
        return codec.codec_type == AVMEDIA_TYPE_AUDIO && codec.codec_id != AV_CODEC_ID_NONE
            && codec.sample_rate > 0 && codec.ch_layout.nb_channels > 0;
    });
}

} // namespace

MicrophoneCapture::MicrophoneCapture(const CaptureInput& input, int sample_rate_hz, SampleHandler handler)
    : ffmpeg_(ffmpeg_api())
    , sample_rate_hz_(sample_rate_hz)
    , handler_(std::move(handler))
{
    ffmpeg_.avdevice_register_all();
    const AVInputFormat* format = ffmpeg_.av_find_input_format(input.format.c_str());
    if (format == nullptr) {
        fail_to_open(input, "FFmpeg has no such input format");
    }
    AVFormatContext* context = ffmpeg_.avformat_alloc_context();
    // Set before the open, so that FFmpeg can poll stopping_ during its blocking calls. The
    // pointer stays valid because the class can be neither copied nor moved.
    context->interrupt_callback = AVIOInterruptCB{&MicrophoneCapture::interrupt_requested, this};
    AVDictionary* options = nullptr;
    ffmpeg_.av_dict_set(&options, "sample_rate", std::to_string(sample_rate_hz).c_str(), 0);
    // These are set after sample_rate, so an input option with the same key replaces the requested
    // rate.
    for (const auto& [key, value] : input.options) {
        ffmpeg_.av_dict_set(&options, key.c_str(), value.c_str(), 0);
    }
    if (input.read_size_option) {
        // One read per Opus frame: the send branch waits for whole frames
        // anyway, so smaller reads only wake the capture more often.
        const int frame_bytes
            = sample_rate_hz / opus_frames_per_second * static_cast<int>(sizeof(std::int16_t));
        // At 48000 Hz this asks for 48000 / 50 = 960 samples of two bytes, 1920 bytes a read.
        ffmpeg_.av_dict_set(
            &options, input.read_size_option->c_str(), std::to_string(frame_bytes).c_str(), 0);
    }
    const int opened = ffmpeg_.avformat_open_input(&context, input.url.c_str(), format, &options);
    // FFmpeg leaves the options it did not recognise in the dictionary, so it is freed whether or
    // not the open succeeded.
    ffmpeg_.av_dict_free(&options);
    if (opened < 0) {
        fail_to_open(input, av_error_text(opened)); // FFmpeg freed the context
    }
    input_.reset(context);

    if (!describes_its_audio(*input_)) {
        if (const int found = ffmpeg_.avformat_find_stream_info(input_.get(), nullptr); found < 0) {
            fail_to_open(input, av_error_text(found));
        }
    }
    const AVCodec* codec = nullptr;
    stream_index_ = ffmpeg_.av_find_best_stream(input_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream_index_ < 0 || codec == nullptr) {
        fail_to_open(input, "no audio stream");
    }
    decoder_.reset(ffmpeg_.avcodec_alloc_context3(codec));
    ffmpeg_.avcodec_parameters_to_context(decoder_.get(), input_->streams[stream_index_]->codecpar);
    if (const int result = ffmpeg_.avcodec_open2(decoder_.get(), codec, nullptr); result < 0) {
        fail_to_open(input, av_error_text(result));
    }
    // Device inputs leave the channel order unspecified; the filter needs one.
    if (decoder_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        // The count is read first because the uninit clears it.
        const int channels = decoder_->ch_layout.nb_channels;
        ffmpeg_.av_channel_layout_uninit(&decoder_->ch_layout);
        ffmpeg_.av_channel_layout_default(&decoder_->ch_layout, channels);
    }
    filter_ = std::make_unique<DenoiseFilter>(*decoder_, sample_rate_hz_);
    // Started last, since run() uses the input, the decoder and the filter.
    thread_ = std::jthread([this](const std::stop_token& stop) { run(stop); });
}

MicrophoneCapture::~MicrophoneCapture()
{
    // Breaks off a read that is blocked inside FFmpeg, which does not know the stop token; the
    // token then ends the loop.
    stopping_.store(true);
    thread_.request_stop();
}

int MicrophoneCapture::interrupt_requested(void* capture) noexcept
{
    return static_cast<MicrophoneCapture*>(capture)->stopping_.load() ? 1 : 0;
}

void MicrophoneCapture::run(const std::stop_token& stop) noexcept
{
    platform::set_current_thread_name("capture");
    at_failure_boundary("The microphone capture", [this, &stop] {
        const auto logger = get_logger("client.webrtc");
        try {
            read_until_stopped(stop, *logger);
        } catch (const std::exception& failure) {
            SPDLOG_LOGGER_ERROR(logger, "Microphone capture failed: {}", failure.what());
        }
    });
    running_.store(false);
}

void MicrophoneCapture::read_until_stopped(const std::stop_token& stop, spdlog::logger& logger)
{
    const PacketHandle packet(ffmpeg_.av_packet_alloc());
    const FrameHandle frame(ffmpeg_.av_frame_alloc());
    while (!stop.stop_requested()) {
        const int read = ffmpeg_.av_read_frame(input_.get(), packet.get());
        // No data yet is not an end: the loop tests the stop token and reads again.
        if (read == AVERROR(EAGAIN)) {
            continue;
        }
        if (read < 0) {
            if (!stop.stop_requested()) {
                SPDLOG_LOGGER_ERROR(&logger, "Microphone capture ended: {}", av_error_text(read));
            }
            return;
        }
        if (packet->stream_index == stream_index_) {
            ffmpeg_.avcodec_send_packet(decoder_.get(), packet.get());
        }
        // The packet is reused, so its data is released after every read, including packets of
        // other streams that were not decoded.
        ffmpeg_.av_packet_unref(packet.get());
        // A packet may yield no frame or several. Draining the decoder until it has none left also
        // makes room for the next packet.
        while (ffmpeg_.avcodec_receive_frame(decoder_.get(), frame.get()) == 0) {
            // The constructor may have replaced an unspecified layout in the decoder; the frame
            // gets the same one, so that it matches what the filter was built from.
            ffmpeg_.av_channel_layout_uninit(&frame->ch_layout);
            ffmpeg_.av_channel_layout_copy(&frame->ch_layout, &decoder_->ch_layout);
            filter_->filter(*frame, handler_);
            ffmpeg_.av_frame_unref(frame.get());
        }
    }
}

} // namespace talvero::capture
