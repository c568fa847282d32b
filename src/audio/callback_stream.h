#pragma once

#include "audio/input_queue.h"
#include "audio/output_queue.h"
#include "audio/sample_format.h"
#include "platform/audio/audio_stream.h"

#include <memory>

namespace talvero::audio {

// A stream whose callback captures into an input queue or plays an output
// queue. The queue must outlive the stream.
class CallbackStream {
public:
    [[nodiscard]] static CallbackStream capturing(InputQueue& queue, const platform::StreamRequest& request);
    [[nodiscard]] static CallbackStream playing(OutputQueue& queue, const platform::StreamRequest& request);

    void start() { stream_.start(); }
    void stop() noexcept { stream_.stop(); }
    void close() noexcept { stream_.close(); }
    [[nodiscard]] bool is_running() const noexcept { return stream_.is_running(); }
    [[nodiscard]] bool is_open() const noexcept { return stream_.is_open(); }

private:
    struct Target {
        InputQueue* input = nullptr;
        OutputQueue* output = nullptr;
        SampleFormat format = SampleFormat::int16;
        int channels = 1;
    };

    CallbackStream(
        std::unique_ptr<Target> target, const platform::StreamRequest& request, PaStreamCallback* callback);

    std::unique_ptr<Target> target_;
    platform::AudioStream stream_;
};

} // namespace talvero::audio
