#include "platform/capture/ffmpeg_handles.h"

#include <array>

namespace talvero::capture {

// A handle exists only after ffmpeg_api() has loaded the libraries, so the
// release functions never load them.
void close_format_input(AVFormatContext** context) noexcept
{
    ffmpeg_api().avformat_close_input(context);
}

void free_codec_context(AVCodecContext** context) noexcept
{
    ffmpeg_api().avcodec_free_context(context);
}

void free_filter_graph(AVFilterGraph** graph) noexcept
{
    ffmpeg_api().avfilter_graph_free(graph);
}

void free_frame(AVFrame** frame) noexcept
{
    ffmpeg_api().av_frame_free(frame);
}

void free_packet(AVPacket** packet) noexcept
{
    ffmpeg_api().av_packet_free(packet);
}

std::string av_error_text(int code)
{
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    ffmpeg_api().av_strerror(code, text.data(), text.size());
    return text.data();
}

} // namespace talvero::capture
