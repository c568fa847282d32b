#pragma once

#include "audio/input_queue.h"
#include "audio/output_queue.h"
#include "audio/sample_format.h"
#include "platform/audio/audio_stream.h"

#include <atomic>
#include <memory>

namespace talvero::audio {

// A stream whose callback captures into an input queue or plays an output
// queue. The queue must outlive the stream. The audio library's callback
// thread takes `thread_name` at its first callback after each start.
class CallbackStream {
public:
    [[nodiscard]] static CallbackStream capturing(
        InputQueue& queue, const platform::StreamRequest& request, const char* thread_name);
    [[nodiscard]] static CallbackStream playing(
        OutputQueue& queue, const platform::StreamRequest& request, const char* thread_name);

    void start();
    void stop() noexcept;
    void close() noexcept;
    // True once the callbacks ended without a stop or close of ours: the
    // device went, its sound server ended, or the stream could not recover.
    [[nodiscard]] bool has_failed() const noexcept { return target_->failed.load(); }
    [[nodiscard]] bool is_running() const noexcept { return stream_.is_running(); }
    [[nodiscard]] bool is_open() const noexcept { return stream_.is_open(); }

private:
    struct Target {
        InputQueue* input = nullptr;
        OutputQueue* output = nullptr;
        SampleFormat format = SampleFormat::int16;
        int channels = 1;
        const char* thread_name = "";
        std::atomic<bool> thread_named{false};
        std::atomic<bool> stopping{false}; // a stop or close of ours is under way
        std::atomic<bool> failed{false};

        // Once per start: one system call, no lock, no allocation.
        void name_thread() noexcept;
    };

    [[nodiscard]] static std::unique_ptr<Target> make_target(InputQueue* input, OutputQueue* output,
        const platform::StreamRequest& request, const char* thread_name);

    CallbackStream(
        std::unique_ptr<Target> target, const platform::StreamRequest& request, PaStreamCallback* callback);

    std::unique_ptr<Target> target_;
    platform::AudioStream stream_;
};

} // namespace talvero::audio
