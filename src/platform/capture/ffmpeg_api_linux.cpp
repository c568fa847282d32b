/*
 * Opens the FFmpeg libraries at run time and fills the function table from them. ffmpeg_api()
 * builds one LoadedFfmpeg on first use, from file names that carry the major versions of the
 * headers in this build; its constructor opens the five libraries and then looks up every
 * function. Any failure on the way leaves as a LibraryLoadError with the same opening words, so a
 * table is handed out only when it is complete. preload_ffmpeg() takes the same path early and
 * drops that error.
 */
#include "platform/capture/ffmpeg_api.h"

#include "platform/capture/loaded_ffmpeg.h"

#include <libavutil/macros.h>

#include <string>

namespace talvero::capture {

namespace {

// With "avutil" and a major version of "7" this gives "libavutil.so.7". It is a bare file name,
// without a directory.
std::filesystem::path soname(const char* library, const char* major_version)
{
    return std::string("lib") + library + ".so." + major_version;
}

// Rethrows with the prefix that ffmpeg_api() promises, keeping the system's reason behind it.
platform::LoadableLibrary open(const std::filesystem::path& file)
{
    try {
        return platform::LoadableLibrary(file);
    } catch (const platform::LibraryLoadError& failure) {
        throw platform::LibraryLoadError(std::string("FFmpeg cannot be loaded: ") + failure.what());
    }
}

// The function of that name, typed as the member that receives it.
template <typename Function>
Function resolve(const platform::LoadableLibrary& library, const char* name, Function /*member*/)
{
    // The last parameter serves only to deduce Function, so that the pointer type always comes
    // from the member; its value, still null at that point, is not read.
    try {
        return library.function<Function>(name);
    } catch (const platform::LibraryLoadError& failure) {
        throw platform::LibraryLoadError(std::string("FFmpeg cannot be loaded: ") + failure.what());
    }
}

} // namespace

// The major versions come from the headers compiled against. The capture code reads fields of
// FFmpeg's structs directly, and their layout may change with a major version, so a library of
// another one must not be loaded. AV_STRINGIFY expands the macro to its number before quoting it.
FfmpegLibraryFiles FfmpegLibraryFiles::of_build()
{
    return {soname("avutil", AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR)),
        soname("avcodec", AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)),
        soname("avformat", AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)),
        soname("avdevice", AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR)),
        soname("avfilter", AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR))};
}

// When one library fails to open, the exception leaves the constructor and the members already
// built are destroyed, so no partly loaded object remains.
LoadedFfmpeg::LoadedFfmpeg(const FfmpegLibraryFiles& files)
    : avutil_(open(files.avutil))
    , avcodec_(open(files.avcodec))
    , avformat_(open(files.avformat))
    , avdevice_(open(files.avdevice))
    , avfilter_(open(files.avfilter))
{
    FfmpegApi& a = api_;
    // Each member appears twice, as the target and as the source of the type, and the name in
    // quotes must match both: the compiler cannot see a wrong name in the string. A member added
    // to FfmpegApi needs a line here, or it stays null.
    a.avdevice_register_all = resolve(avdevice_, "avdevice_register_all", a.avdevice_register_all);

    a.av_find_input_format = resolve(avformat_, "av_find_input_format", a.av_find_input_format);
    a.avformat_alloc_context = resolve(avformat_, "avformat_alloc_context", a.avformat_alloc_context);
    a.avformat_open_input = resolve(avformat_, "avformat_open_input", a.avformat_open_input);
    a.avformat_find_stream_info
        = resolve(avformat_, "avformat_find_stream_info", a.avformat_find_stream_info);
    a.av_find_best_stream = resolve(avformat_, "av_find_best_stream", a.av_find_best_stream);
    a.av_read_frame = resolve(avformat_, "av_read_frame", a.av_read_frame);
    a.avformat_close_input = resolve(avformat_, "avformat_close_input", a.avformat_close_input);

    a.avcodec_alloc_context3 = resolve(avcodec_, "avcodec_alloc_context3", a.avcodec_alloc_context3);
    a.avcodec_parameters_to_context
        = resolve(avcodec_, "avcodec_parameters_to_context", a.avcodec_parameters_to_context);
    a.avcodec_open2 = resolve(avcodec_, "avcodec_open2", a.avcodec_open2);
    a.avcodec_send_packet = resolve(avcodec_, "avcodec_send_packet", a.avcodec_send_packet);
    a.avcodec_receive_frame = resolve(avcodec_, "avcodec_receive_frame", a.avcodec_receive_frame);
    a.avcodec_free_context = resolve(avcodec_, "avcodec_free_context", a.avcodec_free_context);
    // The packet functions belong to libavcodec, while the frame functions below come from
    // libavutil. A function looked up in the wrong library may not be found.
    a.av_packet_alloc = resolve(avcodec_, "av_packet_alloc", a.av_packet_alloc);
    a.av_packet_unref = resolve(avcodec_, "av_packet_unref", a.av_packet_unref);
    a.av_packet_free = resolve(avcodec_, "av_packet_free", a.av_packet_free);

    a.avfilter_graph_alloc = resolve(avfilter_, "avfilter_graph_alloc", a.avfilter_graph_alloc);
    a.avfilter_graph_parse2 = resolve(avfilter_, "avfilter_graph_parse2", a.avfilter_graph_parse2);
    a.avfilter_graph_config = resolve(avfilter_, "avfilter_graph_config", a.avfilter_graph_config);
    a.avfilter_graph_free = resolve(avfilter_, "avfilter_graph_free", a.avfilter_graph_free);
    a.avfilter_inout_free = resolve(avfilter_, "avfilter_inout_free", a.avfilter_inout_free);
    // The buffer source and sink are declared in headers of their own but are part of libavfilter.
    a.av_buffersrc_add_frame_flags
        = resolve(avfilter_, "av_buffersrc_add_frame_flags", a.av_buffersrc_add_frame_flags);
    a.av_buffersink_get_frame = resolve(avfilter_, "av_buffersink_get_frame", a.av_buffersink_get_frame);

    a.av_dict_set = resolve(avutil_, "av_dict_set", a.av_dict_set);
    a.av_dict_free = resolve(avutil_, "av_dict_free", a.av_dict_free);
    a.av_channel_layout_default = resolve(avutil_, "av_channel_layout_default", a.av_channel_layout_default);
    a.av_channel_layout_copy = resolve(avutil_, "av_channel_layout_copy", a.av_channel_layout_copy);
    a.av_channel_layout_uninit = resolve(avutil_, "av_channel_layout_uninit", a.av_channel_layout_uninit);
    a.av_channel_layout_describe
        = resolve(avutil_, "av_channel_layout_describe", a.av_channel_layout_describe);
    a.av_get_sample_fmt_name = resolve(avutil_, "av_get_sample_fmt_name", a.av_get_sample_fmt_name);
    a.av_frame_alloc = resolve(avutil_, "av_frame_alloc", a.av_frame_alloc);
    a.av_frame_unref = resolve(avutil_, "av_frame_unref", a.av_frame_unref);
    a.av_frame_free = resolve(avutil_, "av_frame_free", a.av_frame_free);
    a.av_strerror = resolve(avutil_, "av_strerror", a.av_strerror);
}

const FfmpegApi& ffmpeg_api()
{
    // When the constructor throws, the static counts as not initialised, so the next call tries
    // again. After a success the object lives until the program ends, which keeps the returned
    // table valid; the language also lets only one thread build it.
    static const LoadedFfmpeg loaded(FfmpegLibraryFiles::of_build());
    return loaded.api();
}

void preload_ffmpeg()
{
    try {
        // Only the table's construction matters here; a later ffmpeg_api() call finds it ready.
        static_cast<void>(ffmpeg_api());
    } catch (const platform::LibraryLoadError&) {
        // The capture's own call tries again and reports it.
    }
}

} // namespace talvero::capture
