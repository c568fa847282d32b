#pragma once

#include "common/c_handle.h"
#include "platform/audio/device_catalog.h"

#include <portaudio.h>

namespace talvero::platform {

// How to open a one-direction callback stream.
struct StreamRequest {
    int device = paNoDevice;
    Direction direction = Direction::output;
    int channels = 1;
    PaSampleFormat format = paInt16;
    double suggested_latency_s = 0.0;
    double samplerate_hz = 0.0;
    unsigned long frames_per_buffer = paFramesPerBufferUnspecified;
};

// PortAudio's default device of that direction; throws PortAudioError when
// there is none.
[[nodiscard]] int library_default_device(Direction direction);
// Whether PortAudio has a default device of that direction.
[[nodiscard]] bool has_library_default_device(Direction direction);

// An open PortAudio stream; closed when it goes. Not safe to drive from two
// threads at once: its owner serialises start, stop and close.
class AudioStream {
public:
    // Opens the stream, not started. Throws PortAudioError on a refusal.
    // `finished` runs on the library's thread whenever the callbacks end:
    // stopped, closed, or ended by an error of the device or its server.
    AudioStream(const StreamRequest& request, PaStreamCallback* callback, PaStreamFinishedCallback* finished,
        void* user_data);

    // Starts the callbacks; a running stream keeps running.
    void start();
    // Returns when the callbacks have ended; no effect on a stream that does not run.
    void stop() noexcept;
    // Releases the stream; no effect on a closed one.
    void close() noexcept;

    [[nodiscard]] bool is_running() const noexcept;
    // False once closed.
    [[nodiscard]] bool is_open() const noexcept { return stream_ != nullptr; }
    [[nodiscard]] bool is_closed() const noexcept { return stream_ == nullptr; }

private:
    CHandle<PaStream, &Pa_CloseStream> stream_;
};

} // namespace talvero::platform
