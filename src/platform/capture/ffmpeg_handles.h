#pragma once

#include "common/c_handle.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <string>

namespace talvero::capture {

// Owning handles for FFmpeg's objects.
using FormatContextHandle = CHandle<AVFormatContext, &avformat_close_input>;
using CodecContextHandle = CHandle<AVCodecContext, &avcodec_free_context>;
using FilterGraphHandle = CHandle<AVFilterGraph, &avfilter_graph_free>;
using FrameHandle = CHandle<AVFrame, &av_frame_free>;
using PacketHandle = CHandle<AVPacket, &av_packet_free>;

// FFmpeg's text for an error code.
[[nodiscard]] std::string av_error_text(int code);

} // namespace talvero::capture
