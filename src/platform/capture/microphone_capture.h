#pragma once

#include "platform/capture/capture_input.h"
#include "platform/capture/denoise_filter.h"
#include "platform/capture/ffmpeg_handles.h"

#include <spdlog/fwd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>

namespace talvero::capture {

// A microphone opened through FFmpeg's device inputs, denoised with
// "afftdn" and handed on as mono signed 16-bit samples at the requested
// rate, from a thread of its own ("capture") until the object is
// destroyed.
class MicrophoneCapture {
public:
    // Called on the capture thread with each filtered frame.
    using SampleHandler = DenoiseFilter::SampleHandler;

    // Opens the input with the option "sample_rate" and starts capturing.
    // InvalidValueError with FFmpeg's explanation when the device cannot be
    // opened or delivers no audio; platform::LibraryLoadError when FFmpeg
    // cannot be loaded.
    MicrophoneCapture(const CaptureInput& input, int sample_rate_hz, SampleHandler handler);
    ~MicrophoneCapture();
    MicrophoneCapture(const MicrophoneCapture&) = delete;
    MicrophoneCapture& operator=(const MicrophoneCapture&) = delete;
    MicrophoneCapture(MicrophoneCapture&&) = delete;
    MicrophoneCapture& operator=(MicrophoneCapture&&) = delete;

    [[nodiscard]] int sample_rate_hz() const noexcept { return sample_rate_hz_; }
    // False once the input has ended or failed.
    [[nodiscard]] bool running() const noexcept { return running_.load(); }

private:
    void run(const std::stop_token& stop) noexcept;
    void read_until_stopped(const std::stop_token& stop, spdlog::logger& logger);
    static int interrupt_requested(void* capture) noexcept;

    const FfmpegApi& ffmpeg_;
    int sample_rate_hz_;
    SampleHandler handler_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> running_{true};
    FormatContextHandle input_;
    CodecContextHandle decoder_;
    int stream_index_ = -1;
    std::unique_ptr<DenoiseFilter> filter_;
    std::jthread thread_; // last: stops and joins before the rest goes
};

} // namespace talvero::capture
