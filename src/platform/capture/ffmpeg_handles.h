#pragma once

#include "common/c_handle.h"
#include "platform/capture/ffmpeg_api.h"

#include <string>

namespace talvero::capture {

// FFmpeg's release functions, called through ffmpeg_api().
void close_format_input(AVFormatContext** context) noexcept;
void free_codec_context(AVCodecContext** context) noexcept;
void free_filter_graph(AVFilterGraph** graph) noexcept;
void free_frame(AVFrame** frame) noexcept;
void free_packet(AVPacket** packet) noexcept;

// Owning handles for FFmpeg's objects.
using FormatContextHandle = CHandle<AVFormatContext, &close_format_input>;
using CodecContextHandle = CHandle<AVCodecContext, &free_codec_context>;
using FilterGraphHandle = CHandle<AVFilterGraph, &free_filter_graph>;
using FrameHandle = CHandle<AVFrame, &free_frame>;
using PacketHandle = CHandle<AVPacket, &free_packet>;

// FFmpeg's text for an error code.
[[nodiscard]] std::string av_error_text(int code);

} // namespace talvero::capture
