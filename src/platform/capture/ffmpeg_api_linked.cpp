/*
 * Fills the FFmpeg function table with the addresses of functions the program is linked against.
 * Callers reach FFmpeg through the same table whether it was filled this way or by looking the
 * functions up at run time, so the capture code needs no platform cases of its own.
 */
#include "platform/capture/ffmpeg_api.h"

namespace talvero::capture {

// Linked with the program (and delay-loaded by the Windows build).
const FfmpegApi& ffmpeg_api()
{
    // Built once, on the first call, and shared by all later ones. Designated initialisers must
    // follow the order in which FfmpegApi declares its members, so a function added there needs
    // its entry at the same place here. A member left out still compiles but stays null, and
    // calling it would crash.
    static const FfmpegApi api{
        .avdevice_register_all = &::avdevice_register_all,
        .av_find_input_format = &::av_find_input_format,
        .avformat_alloc_context = &::avformat_alloc_context,
        .avformat_open_input = &::avformat_open_input,
        .avformat_find_stream_info = &::avformat_find_stream_info,
        .av_find_best_stream = &::av_find_best_stream,
        .av_read_frame = &::av_read_frame,
        .avformat_close_input = &::avformat_close_input,
        .avcodec_alloc_context3 = &::avcodec_alloc_context3,
        .avcodec_parameters_to_context = &::avcodec_parameters_to_context,
        .avcodec_open2 = &::avcodec_open2,
        .avcodec_send_packet = &::avcodec_send_packet,
        .avcodec_receive_frame = &::avcodec_receive_frame,
        .avcodec_free_context = &::avcodec_free_context,
        .av_packet_alloc = &::av_packet_alloc,
        .av_packet_unref = &::av_packet_unref,
        .av_packet_free = &::av_packet_free,
        .avfilter_graph_alloc = &::avfilter_graph_alloc,
        .avfilter_graph_parse2 = &::avfilter_graph_parse2,
        .avfilter_graph_config = &::avfilter_graph_config,
        .avfilter_graph_free = &::avfilter_graph_free,
        .avfilter_inout_free = &::avfilter_inout_free,
        .av_buffersrc_add_frame_flags = &::av_buffersrc_add_frame_flags,
        .av_buffersink_get_frame = &::av_buffersink_get_frame,
        .av_dict_set = &::av_dict_set,
        .av_dict_free = &::av_dict_free,
        .av_channel_layout_default = &::av_channel_layout_default,
        .av_channel_layout_copy = &::av_channel_layout_copy,
        .av_channel_layout_uninit = &::av_channel_layout_uninit,
        .av_channel_layout_describe = &::av_channel_layout_describe,
        .av_get_sample_fmt_name = &::av_get_sample_fmt_name,
        .av_frame_alloc = &::av_frame_alloc,
        .av_frame_unref = &::av_frame_unref,
        .av_frame_free = &::av_frame_free,
        .av_strerror = &::av_strerror,
    };
    return api;
}

// Exists so that callers can preload on every platform without asking which one they run on.
void preload_ffmpeg()
{
    static_cast<void>(ffmpeg_api()); // linked or delay-loaded: nothing to open here
}

} // namespace talvero::capture
