/*
 * Tests the way from a device name to denoised microphone samples in three stages. The table
 * checks how a name is turned into an FFmpeg input, the DenoiseFilter test feeds in generated
 * noise and counts the samples that come out, and the rig tests open a capture through FFmpeg. The
 * counts are compared with ranges, since the filter keeps some samples back and a live capture
 * needs time to start.
 */
#include "audio_rig.h"
#include "common/exceptions.h"
#include "platform/capture/capture_input.h"
#include "platform/capture/denoise_filter.h"
#include "platform/capture/microphone_capture.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

namespace talvero::capture {

// Found by the test framework next to the type.
void PrintTo(const CaptureInput& input, std::ostream* out)
{
    *out << input.format << " \"" << input.url << "\" with " << input.options.size() << " options";
}

namespace {

using namespace std::chrono_literals;

struct DeviceCase {
    const char* test_name;
    const char* device_name;
    CaptureInput expected;
};

void PrintTo(const DeviceCase& device, std::ostream* out)
{
    *out << device.device_name;
}

// The input expected for a plain ALSA name: no options and no fragment option.
CaptureInput alsa(const char* url)
{
    return CaptureInput{"alsa", url, {}, std::nullopt};
}

CaptureInput sound_server(const char* source)
{
    return CaptureInput{"pulse", source, {{"channels", "1"}}, "fragment_size"};
}

// Runs with the rig's ALSA configuration: its PCMs and the sound server's
// plugin PCM "pulse".
class CaptureInputForDevice : public testing::TestWithParam<DeviceCase> { };

TEST_P(CaptureInputForDevice, NamesTheInput)
{
    EXPECT_EQ(capture_input_for_device(GetParam().device_name), GetParam().expected);
}

// For hardware, the card and device in "(hw:2,1)" move into "plughw:2,1"; a name cut off after the
// card, "(hw:1", gets device 0. A PCM that leads to the sound server gives the name of its source,
// and an undefined name is passed on unchanged.
INSTANTIATE_TEST_SUITE_P(Names, CaptureInputForDevice,
    testing::Values(DeviceCase{"SoundServer", "pulse", sound_server("default")},
        DeviceCase{"SoundServerPcm", test::microphone_device, sound_server("TalveroMicFeed.monitor")},
        DeviceCase{"UndefinedPcm", "NoSuchPcm", alsa("NoSuchPcm")},
        DeviceCase{"HardwareDevice", "HDA Intel PCH: ALC3246 Analog (hw:0,0)", alsa("plughw:0,0")},
        DeviceCase{"SecondDevice", "USB Audio: Mic (hw:2,1)", alsa("plughw:2,1")},
        DeviceCase{"CutAtTheComma", "HDA Intel PCH: ALC3246 Analog (hw:1", alsa("plughw:1,0")}),
    [](const testing::TestParamInfo<DeviceCase>& param) { return std::string(param.param.test_name); });

// The denoiser turns decoded stereo frames of any sample format into mono
// signed 16-bit samples at the output rate.
TEST(DenoiseFilter, GivesMonoS16SamplesAtTheOutputRate)
{
    // Never opened: it only carries the rate, sample format and channel layout that describe the
    // input.
    const CodecContextHandle decoder(avcodec_alloc_context3(nullptr));
    decoder->sample_rate = 48000;
    decoder->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&decoder->ch_layout, 2);
    DenoiseFilter filter(*decoder, 24000);

    // A fixed seed gives the same noise in every run.
    std::mt19937 noise(7);
    std::uniform_int_distribution<int> sample(-3000, 3000);
    std::size_t received = 0;
    const FrameHandle frame(av_frame_alloc());
    for (int block = 0; block < 50; ++block) { // 50 × 960 frames: one second
        // av_frame_unref resets these fields at the end of each round, and av_frame_get_buffer
        // needs the format, sample count and layout to size the buffer.
        frame->format = AV_SAMPLE_FMT_S16;
        frame->sample_rate = 48000;
        frame->nb_samples = 960;
        av_channel_layout_default(&frame->ch_layout, 2);
        ASSERT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
        auto* samples = reinterpret_cast<std::int16_t*>(frame->data[0]);
        // The two channels are interleaved in data[0], hence two samples for each of the 960
        // frames.
        for (int i = 0; i < 960 * 2; ++i) {
            samples[i] = static_cast<std::int16_t>(sample(noise));
        }
        filter.filter(*frame, [&received](std::span<const std::int16_t> out) { received += out.size(); });
        // Without this, the next av_frame_get_buffer would leak the buffer that the frame still
        // holds.
        av_frame_unref(frame.get());
    }
    // afftdn holds back part of a window; everything else comes out at 24 kHz.
    EXPECT_GT(received, 20000U);
    // 50 × 960 = 48000 frames at 48 kHz are one second, so at most 24000 samples at 24 kHz.
    EXPECT_LE(received, 24000U);
}

TEST(MicrophoneCaptureOnTheRig, DeliversDenoisedSamplesInRealTime)
{
    // Declared outside the inner block because the callback uses them for as long as the capture
    // lives.
    std::mutex mutex;
    std::size_t received = 0;
    std::size_t frames = 0;
    {
        // The block ends the capture before the counts are judged.
        const MicrophoneCapture capture(capture_input_for_device(test::microphone_device), 48000,
            [&](std::span<const std::int16_t> samples) {
                const std::scoped_lock lock(mutex);
                received += samples.size();
                ++frames;
            });
        std::this_thread::sleep_for(1s);
        EXPECT_TRUE(capture.running());
    }
    const std::scoped_lock lock(mutex);
    EXPECT_GT(frames, 10U);
    // One second of audio at 48 kHz, give or take start-up and what the
    // filter holds back.
    EXPECT_GT(received, 24000U);
    // The bounds are half a second either side of the 48000 samples expected.
    EXPECT_LT(received, 72000U);
}

TEST(MicrophoneCaptureOnTheRig, ADeviceThatCannotBeOpenedIsAClearError)
{
    // Returns the error's text, or "opened" if nothing was thrown, so an unexpected success fails
    // the search below. Other exception types leave the lambda and fail the test.
    const auto open = [](const CaptureInput& input) {
        try {
            const MicrophoneCapture capture(input, 48000, [](std::span<const std::int16_t>) {});
        } catch (const InvalidValueError& error) {
            return std::string(error.what());
        }
        return std::string("opened");
    };
    // Only the start of the message is fixed; the reason after the colon may vary.
    EXPECT_NE(open(alsa("NoSuchDevice")).find("Cannot open the microphone \"NoSuchDevice\" (alsa): "),
        std::string::npos);
    EXPECT_NE(
        open(CaptureInput{"nosuchformat", "x", {}, std::nullopt}).find("FFmpeg has no such input format"),
        std::string::npos);
}

} // namespace
} // namespace talvero::capture
