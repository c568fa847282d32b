/*
 * Builds an FFmpeg filter graph from a text description and pushes decoded frames through it. The
 * constructor describes, parses and configures the graph, then looks up its two ends; filter()
 * feeds the first and drains the second into the handler. One output frame is reused for
 * everything that comes out.
 */
#include "platform/capture/denoise_filter.h"

#include "common/exceptions.h"

#include <array>
#include <fmt/format.h>
#include <string_view>

namespace talvero::capture {

namespace {

void check(int result, std::string_view step)
{
    if (result < 0) {
        throw InvalidValueError(
            fmt::format("The denoise filter cannot be set up ({}): {}", step, av_error_text(result)));
    }
}

// Compares the filter's type, not the name of its instance, which the parser makes up itself. The
// graph keeps ownership of the result.
AVFilterContext* find_filter(AVFilterGraph& graph, std::string_view filter_name)
{
    for (unsigned i = 0; i < graph.nb_filters; ++i) {
        if (graph.filters[i]->filter->name == filter_name) {
            return graph.filters[i];
        }
    }
    throw InvalidValueError(fmt::format("The denoise filter lacks {}", filter_name));
}

} // namespace

DenoiseFilter::DenoiseFilter(const AVCodecContext& decoder, int output_rate_hz)
    : ffmpeg_(ffmpeg_api())
    , graph_(ffmpeg_.avfilter_graph_alloc())
    , filtered_(ffmpeg_.av_frame_alloc())
{
    std::array<char, 128> layout{};
    ffmpeg_.av_channel_layout_describe(&decoder.ch_layout, layout.data(), layout.size());
    // For 48000 Hz planar float stereo the source reads
    // "abuffer=time_base=1/48000:sample_rate=48000:sample_fmt=fltp:channel_layout=stereo"; the
    // time base makes timestamps count samples.
    const auto description
        = fmt::format("abuffer=time_base=1/{0}:sample_rate={0}:sample_fmt={1}:channel_layout={2},"
                      "afftdn,aformat=sample_fmts=s16:sample_rates={3}:channel_layouts=mono,abuffersink",
            decoder.sample_rate, ffmpeg_.av_get_sample_fmt_name(decoder.sample_fmt), layout.data(),
            output_rate_hz);
    AVFilterInOut* inputs = nullptr;
    AVFilterInOut* outputs = nullptr;
    // The filter runs on the capture's thread alone: no slice threads.
    graph_->nb_threads = 1;
    const int parsed = ffmpeg_.avfilter_graph_parse2(graph_.get(), description.c_str(), &inputs, &outputs);
    // Both lists are freed before the result is checked, as check() may throw and would leak them.
    ffmpeg_.avfilter_inout_free(&inputs);
    ffmpeg_.avfilter_inout_free(&outputs);
    check(parsed, "parse");
    check(ffmpeg_.avfilter_graph_config(graph_.get(), nullptr), "configure");
    // Both are found only once the graph is configured.
    source_ = find_filter(*graph_, "abuffer"); // NOLINT(cppcoreguidelines-prefer-member-initializer)
    sink_ = find_filter(*graph_, "abuffersink"); // NOLINT(cppcoreguidelines-prefer-member-initializer)
}

void DenoiseFilter::filter(AVFrame& frame, const SampleHandler& handler)
{
    // KEEP_REF leaves the frame's reference with the caller, who can go on using or unreferencing
    // it.
    check(ffmpeg_.av_buffersrc_add_frame_flags(source_, &frame, AV_BUFFERSRC_FLAG_KEEP_REF), "feed");
    // One frame in may give none or several out; a negative result, such as EAGAIN when the graph
    // wants more input, ends the loop.
    while (ffmpeg_.av_buffersink_get_frame(sink_, filtered_.get()) >= 0) {
        const auto* samples = reinterpret_cast<const std::int16_t*>(filtered_->data[0]);
        // The samples are valid only during this call, because the frame is unreferenced right
        // after it.
        handler(std::span(samples, static_cast<std::size_t>(filtered_->nb_samples)));
        ffmpeg_.av_frame_unref(filtered_.get());
    }
}

} // namespace talvero::capture
