#include "platform/webrtc/media_branches.h"

#include "common/failure_boundary.h"

#include <gst/app/gstappsink.h>

#include <fmt/format.h>
#include <stdexcept>
#include <string>

namespace talvero::webrtc {

namespace {

// Transport-wide sequence numbers on every packet sent, with feedback asked
// for: the peer then reports on the voice it receives many times a second,
// whether or not it sends media itself.
constexpr const char* transport_feedback_caps
    = "extmap-1=(string)http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01,"
      "rtcp-fb-transport-cc=(boolean)true";

GstElementHandle parse_bin(const std::string& description)
{
    GError* raw_error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &raw_error);
    const GErrorHandle error(raw_error); // on success, a recoverable warning if any
    if (bin == nullptr) {
        throw std::runtime_error(
            std::string("Cannot build the media branch: ") + (error ? error->message : "unknown error"));
    }
    return adopt_floating(bin);
}

// A buffer's memory mapped for reading while in scope.
struct ReadMapping {
    explicit ReadMapping(GstBuffer* mapped)
        : buffer(mapped)
        , valid(mapped != nullptr && gst_buffer_map(mapped, &info, GST_MAP_READ))
    {
    }
    ~ReadMapping()
    {
        if (valid) {
            gst_buffer_unmap(buffer, &info);
        }
    }
    ReadMapping(const ReadMapping&) = delete;
    ReadMapping& operator=(const ReadMapping&) = delete;
    ReadMapping(ReadMapping&&) = delete;
    ReadMapping& operator=(ReadMapping&&) = delete;

    explicit operator bool() const noexcept { return valid; }

    GstBuffer* buffer;
    GstMapInfo info{};
    bool valid;
};

GstFlowReturn on_new_sample(GstAppSink* sink, gpointer data)
{
    return at_failure_boundary("The receive branch's frame handler", GST_FLOW_OK, [sink, data] {
        const auto& handlers = *static_cast<ReceiveHandlers*>(data);
        const GstSampleHandle sample(gst_app_sink_pull_sample(sink));
        if (!sample) {
            return GST_FLOW_EOS;
        }
        GstBuffer* buffer = gst_sample_get_buffer(sample.get());
        const ReadMapping map(buffer);
        if (!map) {
            return GST_FLOW_OK;
        }
        AudioFrame frame;
        const auto* first = reinterpret_cast<const std::int16_t*>(map.info.data);
        frame.interleaved_samples.assign(first, first + map.info.size / sizeof(std::int16_t));
        handlers.on_frame(std::move(frame));
        return GST_FLOW_OK;
    });
}

void on_end_of_stream(GstAppSink* /*sink*/, gpointer data)
{
    at_failure_boundary("The receive branch's end-of-stream handler",
        [data] { static_cast<ReceiveHandlers*>(data)->on_end_of_stream(); });
}

void delete_handlers(gpointer data) noexcept
{
    delete static_cast<ReceiveHandlers*>(data);
}

} // namespace

SendBranch make_send_branch(int sample_rate_hz, std::uint32_t ssrc)
{
    auto bin = parse_bin(
        fmt::format("appsrc name=source is-live=true format=time "
                    "caps=audio/x-raw,format=S16LE,layout=interleaved,rate={},channels=1 "
                    "! audioconvert ! audioresample ! opusenc audio-type=voice frame-size=20 "
                    "! rtpopuspay pt={} ssrc={} "
                    "! capsfilter caps=\"application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,"
                    "payload={},encoding-params=(string)2,ssrc=(uint){},{}\"",
            sample_rate_hz, opus_payload_type, ssrc, opus_payload_type, ssrc, transport_feedback_caps));
    GstElementHandle appsrc(gst_bin_get_by_name(GST_BIN(bin.get()), "source"));
    return SendBranch{std::move(bin), std::move(appsrc)};
}

GstCapsHandle opus_codec_preferences(std::uint32_t ssrc)
{
    return GstCapsHandle(gst_caps_from_string(
        fmt::format("application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,payload={},"
                    "encoding-params=(string)2,ssrc=(uint){},{}",
            opus_payload_type, ssrc, transport_feedback_caps)
            .c_str()));
}

GstElementHandle make_receive_branch(ReceiveHandlers handlers)
{
    auto bin = parse_bin(
        fmt::format("rtpopusdepay ! opusdec plc=true ! audioconvert ! audioresample "
                    "! capsfilter caps=audio/x-raw,format=S16LE,layout=interleaved,rate={},channels={} "
                    "! audiobuffersplit output-buffer-duration=1/50 ! appsink name=sink sync=false",
            AudioFrame::sample_rate_hz, AudioFrame::channel_count));
    const GstElementHandle sink(gst_bin_get_by_name(GST_BIN(bin.get()), "sink"));
    GstAppSinkCallbacks callbacks{};
    callbacks.eos = &on_end_of_stream;
    callbacks.new_sample = &on_new_sample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks,
        new ReceiveHandlers(std::move(handlers)), // owned by the sink until delete_handlers
        &delete_handlers);
    return bin;
}

} // namespace talvero::webrtc
