#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <memory>
#include <string>

namespace talvero::capture {

// Owning handles for FFmpeg's objects, each keyed by its release function
// (which takes the address of the pointer).
template <typename T, void (*Release)(T**)> struct ReleaseThroughAddress {
    void operator()(T* handle) const noexcept { Release(&handle); }
};

using FormatContextHandle
    = std::unique_ptr<AVFormatContext, ReleaseThroughAddress<AVFormatContext, &avformat_close_input>>;
using CodecContextHandle
    = std::unique_ptr<AVCodecContext, ReleaseThroughAddress<AVCodecContext, &avcodec_free_context>>;
using FilterGraphHandle
    = std::unique_ptr<AVFilterGraph, ReleaseThroughAddress<AVFilterGraph, &avfilter_graph_free>>;
using FrameHandle = std::unique_ptr<AVFrame, ReleaseThroughAddress<AVFrame, &av_frame_free>>;
using PacketHandle = std::unique_ptr<AVPacket, ReleaseThroughAddress<AVPacket, &av_packet_free>>;

// FFmpeg's text for an error code.
[[nodiscard]] std::string av_error_text(int code);

} // namespace talvero::capture
