// FFmpeg's libraries are opened on first use: the process holds none of them
// until then, and a missing library or function says which.
#include "platform/capture/ffmpeg_api.h"
#include "platform/capture/loaded_ffmpeg.h"
#include "process_resources.h"

#include <gtest/gtest.h>

#include <string>

namespace talvero::capture {
namespace {

std::string load_failure(const FfmpegLibraryFiles& files)
{
    try {
        const LoadedFfmpeg loaded(files);
    } catch (const platform::LibraryLoadError& failure) {
        return failure.what();
    }
    return "loaded";
}

// CTest runs each test in a process of its own, so nothing has loaded the
// libraries before this test.
TEST(LoadedFfmpeg, TheLibrariesAreOpenedOnFirstUseOnly)
{
    EXPECT_FALSE(test::maps_file("libavdevice.so"));
    EXPECT_FALSE(test::maps_file("libavfilter.so"));
    const FfmpegApi& api = ffmpeg_api();
    EXPECT_NE(api.avformat_open_input, nullptr);
    EXPECT_TRUE(test::maps_file("libavdevice.so"));
    EXPECT_TRUE(test::maps_file("libavfilter.so"));
    EXPECT_EQ(&ffmpeg_api(), &api);
}

TEST(LoadedFfmpeg, AMissingLibraryIsNamed)
{
    FfmpegLibraryFiles files = FfmpegLibraryFiles::of_build();
    files.avdevice = "libavdevice.so.0";
    const std::string text = load_failure(files);
    EXPECT_EQ(text.rfind("FFmpeg cannot be loaded: Cannot load libavdevice.so.0: ", 0), 0U) << text;
    EXPECT_NE(text.find("No such file"), std::string::npos) << text;
}

TEST(LoadedFfmpeg, AMissingFunctionIsNamedWithItsLibrary)
{
    FfmpegLibraryFiles files = FfmpegLibraryFiles::of_build();
    files.avdevice = files.avutil;
    const std::string text = load_failure(files);
    EXPECT_EQ(
        text.rfind("FFmpeg cannot be loaded: " + files.avutil.string() + " lacks avdevice_register_all", 0),
        0U)
        << text;
}

TEST(LoadedFfmpeg, TheBuildsLibrariesLoad)
{
    EXPECT_EQ(load_failure(FfmpegLibraryFiles::of_build()), "loaded");
}

} // namespace
} // namespace talvero::capture
