#pragma once

#include "audio/callback_stream.h"
#include "audio/device_selection.h"
#include "audio/input_queue.h"
#include "audio/input_stream_generator.h"
#include "audio/output_queue.h"
#include "audio/output_stream_generator.h"
#include "audio/stop_event.h"
#include "platform/audio/portaudio_session.h"

#include <spdlog/logger.h>

#include <atomic>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace talvero::audio {

// What a stream field holds.
enum class StreamState { none, closed, stopped, running };

// The state of the front end's three streams.
struct StreamStates {
    StreamState input = StreamState::none;
    StreamState monitor = StreamState::none;
    StreamState virtual_device = StreamState::none;

    friend bool operator==(const StreamStates&, const StreamStates&) = default;
};

// Options of a stream factory; no value means the device's own default
// (the library's default device, its channel count, its rate; the library
// chooses the block size).
struct StreamOptions {
    std::optional<int> samplerate;
    std::optional<int> blocksize;
    std::optional<int> channels;
    std::optional<std::string> device; // qualified device name
    std::string dtype = "float32";
};

// The program's audio front end: the chosen devices with their rates and
// block sizes, the microphone input stream (microphone test), the monitor
// stream on the user's output device and the virtual-device stream, and the
// queues and generators that carry one-channel blocks between those streams
// and their producer or consumer.
//
// Control operations run on the GUI thread; generators on their consumer's
// thread; the callbacks on the audio library's threads, where they never
// wait, lock, allocate or free.
class WebRTCAudioFrontend {
public:
    WebRTCAudioFrontend(double min_in_latency_ms, double min_out_latency_ms, std::string dtype);
    WebRTCAudioFrontend(const WebRTCAudioFrontend&) = delete;
    WebRTCAudioFrontend& operator=(const WebRTCAudioFrontend&) = delete;
    ~WebRTCAudioFrontend() = default;

    // Opens the audio library, reads its devices, opens the placeholder
    // streams and checks the default devices' formats on a thread of its
    // own, so that start-up does not wait for them; `opened` is called on
    // that thread with the failure, or with none. Without this call the
    // library opens at the first use of a device. Every use waits for the
    // opening and passes its failure on.
    void open_library_in_background(std::function<void(std::exception_ptr)> opened);

    void define_device_settings_in(std::string_view device, int samplerate);
    void define_device_settings_out(std::string_view device, int samplerate);

    // Each opens a new stream, not started, and drops the one it replaces;
    // on failure the field keeps its stream. create_istream acts in test mode only.
    void create_istream();
    void create_ostream();
    void create_dstream();

    [[nodiscard]] DeviceList devices_in() { return audio().devices_in(); }
    [[nodiscard]] DeviceList devices_out() { return audio().devices_out(); }

    // Announces a new run of the generators, before its consumer's thread
    // starts: a stop() from now on ends that run, even one that comes before
    // the run's first block.
    void begin_session();
    // Makes the generators end at their next request and stops the streams
    // of the current mode, renewing their queues.
    void stop();
    // stop, then closes the streams of the current mode.
    void close();

    [[nodiscard]] InputStreamGenerator input_stream_generator();
    // The hear-myself, test or default generator, by the flags at this call.
    [[nodiscard]] OutputStreamGenerator output_stream_generator();
    [[nodiscard]] OutputStreamGenerator output_stream_generator_hear_myself();
    [[nodiscard]] OutputStreamGenerator output_stream_generator_default();
    [[nodiscard]] OutputStreamGenerator output_stream_generator_test();

    [[nodiscard]] double volume() const noexcept { return volume_.load(); }
    void set_volume(double volume);
    [[nodiscard]] std::optional<bool> test_mode() const noexcept;
    void set_test_mode(bool test_mode) noexcept;
    [[nodiscard]] bool hear_myself() const noexcept { return hear_myself_.load(); }
    void set_hear_myself(bool hear_myself) noexcept { hear_myself_.store(hear_myself); }
    // Qualified device names; the setters take display texts.
    [[nodiscard]] std::optional<std::string> in_device() const;
    void set_in_device(std::string_view display_text);
    [[nodiscard]] std::optional<std::string> out_device() const;
    void set_out_device(std::string_view display_text);
    [[nodiscard]] std::optional<int> in_samplerate() const noexcept { return optional_of(in_samplerate_); }
    void set_in_samplerate(int samplerate) noexcept { in_samplerate_.store(samplerate); }
    [[nodiscard]] std::optional<int> out_samplerate() const noexcept { return optional_of(out_samplerate_); }
    void set_out_samplerate(int samplerate) noexcept { out_samplerate_.store(samplerate); }
    [[nodiscard]] std::optional<int> in_blocksize() const noexcept { return optional_of(in_blocksize_); }
    void set_in_blocksize(int blocksize) noexcept { in_blocksize_.store(blocksize); }
    [[nodiscard]] std::optional<int> out_blocksize() const noexcept { return optional_of(out_blocksize_); }
    void set_out_blocksize(int blocksize) noexcept { out_blocksize_.store(blocksize); }
    [[nodiscard]] std::string dtype() const;
    void set_dtype(std::string dtype);

    // The device selection, once the library is open (see above).
    [[nodiscard]] const SoundDevice& audio();

    // For diagnostics: the streams' states; the queues' depth, dropped
    // blocks and last sample played.
    [[nodiscard]] StreamStates stream_states();
    // The user's text for the first stream of the current mode that ended
    // by an error rather than by a stop, or whose device the sound server no
    // longer has (it moves such streams elsewhere), the microphone included;
    // none while they all work.
    [[nodiscard]] std::optional<std::string> stream_fault_text();
    // False when the sound server behind the microphone or the output device
    // no longer answers; true when it does or when they have none.
    [[nodiscard]] bool sound_servers_answer();
    [[nodiscard]] InputQueue& q_in() noexcept { return q_in_; }
    [[nodiscard]] OutputQueue& q_out() noexcept { return q_out_; }
    [[nodiscard]] OutputQueue& q_driver() noexcept { return q_driver_; }

private:
    enum class TestMode : int { unset, off, on };

    [[nodiscard]] static std::optional<int> optional_of(const std::atomic<int>& value) noexcept;
    [[nodiscard]] bool test_mode_on() const noexcept { return test_mode_.load() == TestMode::on; }

    // The factories take the device selection, which the opening thread
    // passes before audio() may be called.
    [[nodiscard]] CallbackStream _input_stream(const SoundDevice& sound, const StreamOptions& options);
    [[nodiscard]] CallbackStream _output_stream(const SoundDevice& sound, const StreamOptions& options);
    [[nodiscard]] CallbackStream _driver_stream(const SoundDevice& sound, const StreamOptions& options);
    [[nodiscard]] static platform::StreamRequest stream_request(
        const SoundDevice& sound, const StreamOptions& options, Direction direction);
    [[nodiscard]] StreamOptions stream_options(
        std::atomic<int>& samplerate, std::atomic<int>& blocksize, std::optional<std::string> device) const;
    void log_created(std::string_view prefix, const StreamOptions& options) const;
    // The audio library's name of a chosen device; none when it is no longer
    // listed.
    [[nodiscard]] std::optional<std::string> library_name(const std::string& device, Direction direction);
    [[nodiscard]] bool present(const std::optional<std::string>& device, Direction direction);

    void start_output_streams(OutputMode mode);
    void start_input_stream();
    [[nodiscard]] OutputRoute output_route();

    // The audio library while the front end lives, and its devices.
    struct Library {
        platform::PortAudioSession session;
        SoundDevice audio;
        Library();
    };
    void open_library();
    void check_default_formats() const;
    // Returns once a background opening has ended, failed or not.
    void wait_for_opening() const;

    std::optional<Library> library_;
    InputQueue q_in_;
    OutputQueue q_out_;
    OutputQueue q_driver_;
    std::optional<std::string> talvero_device_name_;

    // Declared after the queues, so that the streams close before the queues
    // their callbacks use go. The lock is held by the control operations and
    // the generators' stream starts, never by a callback.
    std::mutex streams_mutex_;
    std::optional<CallbackStream> istream_;
    std::optional<CallbackStream> ostream_;
    std::optional<CallbackStream> dstream_;

    StopEvent event_;
    mutable std::mutex settings_mutex_;
    std::optional<std::string> in_device_;
    std::optional<std::string> out_device_;
    std::string dtype_;
    std::atomic<int> in_samplerate_{0}; // 0: not chosen
    std::atomic<int> out_samplerate_{0};
    std::atomic<int> in_blocksize_{0};
    std::atomic<int> out_blocksize_{0};
    double min_in_latency_ms_;
    double min_out_latency_ms_;
    int channels_ = 1;
    std::atomic<bool> hear_myself_{false};
    std::atomic<double> volume_{1.0};
    std::atomic<TestMode> test_mode_{TestMode::unset};
    std::shared_ptr<spdlog::logger> logger_;
    // Last: a running opening ends before the fields that it fills go.
    std::shared_future<void> opening_;
};

} // namespace talvero::audio
