#pragma once

#include "platform/capture/ffmpeg_handles.h"

#include <cstdint>
#include <functional>
#include <span>

namespace talvero::capture {

// FFmpeg's "afftdn" denoiser over decoded audio, giving mono signed 16-bit
// samples at the output rate: abuffer → afftdn → aformat → abuffersink.
class DenoiseFilter {
public:
    using SampleHandler = std::function<void(std::span<const std::int16_t>)>;

    // The layout of the frames that will be pushed. InvalidValueError when
    // FFmpeg cannot build the graph; platform::LibraryLoadError when FFmpeg
    // cannot be loaded.
    DenoiseFilter(const AVCodecContext& decoder, int output_rate_hz);

    // Filters one decoded frame and hands every frame that comes out to
    // `handler`.
    void filter(AVFrame& frame, const SampleHandler& handler);

private:
    const FfmpegApi& ffmpeg_;
    FilterGraphHandle graph_;
    AVFilterContext* source_ = nullptr; // owned by graph_
    AVFilterContext* sink_ = nullptr; // owned by graph_
    FrameHandle filtered_;
};

} // namespace talvero::capture
