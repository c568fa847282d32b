#pragma once

#include "platform/capture/ffmpeg_api.h"
#include "platform/updates/loadable_library.h"

#include <filesystem>

namespace talvero::capture {

// The files of FFmpeg's libraries that the capture uses.
struct FfmpegLibraryFiles {
    std::filesystem::path avutil;
    std::filesystem::path avcodec;
    std::filesystem::path avformat;
    std::filesystem::path avdevice;
    std::filesystem::path avfilter;

    // The versions that the program was built against, found on the
    // system's library search path.
    [[nodiscard]] static FfmpegLibraryFiles of_build();
};

// FFmpeg's libraries opened at run time, kept open while this object lives,
// and their functions. Throws platform::LibraryLoadError, "FFmpeg cannot be
// loaded: " followed by the system's reason (the file, or the file and the
// missing function), when any of them is missing.
class LoadedFfmpeg {
public:
    explicit LoadedFfmpeg(const FfmpegLibraryFiles& files);

    [[nodiscard]] const FfmpegApi& api() const noexcept { return api_; }

private:
    platform::LoadableLibrary avutil_;
    platform::LoadableLibrary avcodec_;
    platform::LoadableLibrary avformat_;
    platform::LoadableLibrary avdevice_;
    platform::LoadableLibrary avfilter_;
    FfmpegApi api_;
};

} // namespace talvero::capture
