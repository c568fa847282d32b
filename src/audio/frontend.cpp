/*
 * Ties the chosen devices to three optional streams: the microphone, the monitor output and the
 * virtual device. Display texts become qualified names, rates and block sizes are settled from
 * them, the create methods build streams on the queues, and the generators get callbacks that
 * start those streams. streams_mutex_ guards the streams, settings_mutex_ the device names and the
 * sample type, and atomics hold the numbers. A run needs its settings and streams first, then
 * begin_session() to clear the stop event, since no stream starts while that event is set. Access
 * to the device library goes through audio(), which waits for a background opening.
 */
#include "audio/frontend.h"

#include "audio/device_fault.h"
#include "platform/audio/device_presence.h"

#include "build_settings.h"
#include "common/exceptions.h"
#include "common/utils.h"
#include "platform/audio/audio_host.h"
#include "platform/threads/thread_name.h"

#include <utility>

namespace talvero::audio {

namespace {

// Ends a stop on every way out of it.
class StopUnderWay {
public:
    // Pairs begin_stop() with end_stop() even when a stream or queue call throws in between. It
    // keeps only a reference, so the event must outlive it.
    explicit StopUnderWay(StopEvent& event) noexcept
        : event_(event)
    {
        event_.begin_stop();
    }
    ~StopUnderWay() { event_.end_stop(); }
    StopUnderWay(const StopUnderWay&) = delete;
    StopUnderWay& operator=(const StopUnderWay&) = delete;

private:
    StopEvent& event_;
};

// Gives the log a word for a setting left to its default: no value prints "None", 48000 prints
// "48000".
std::string describe(const std::optional<int>& value)
{
    return value ? std::to_string(*value) : "None";
}

} // namespace

WebRTCAudioFrontend::WebRTCAudioFrontend(
    double min_in_latency_ms, double min_out_latency_ms, std::string dtype)
    : q_out_(build::output_queue_bound_blocks)
    , q_driver_(build::output_queue_bound_blocks)
    , talvero_device_name_(platform::virtual_device_name())
    , dtype_(std::move(dtype))
    , min_in_latency_ms_(min_in_latency_ms)
    , min_out_latency_ms_(min_out_latency_ms)
    , logger_(get_logger("audio.frontend"))
{
    // The check reads the member because the parameter was moved from above.
    if (sample_format_named(dtype_) != SampleFormat::int16) {
        throw InvalidValueError("The audio front end carries int16 blocks, not " + dtype_);
    }
}

WebRTCAudioFrontend::Library::Library()
    : audio(platform::preferred_host_api())
{
}

void WebRTCAudioFrontend::open_library()
{
    // Comes first, because the streams below are described from the library's device records.
    library_.emplace();
    // The first streams play on the library's default output; with no output
    // device at all they wait until the devices are chosen.
    if (platform::has_library_default_device(Direction::output)) {
        // Empty options make stream_request fall back on the default device with its own rate and
        // channel count. Both streams are built before the lock is taken, so if the second one
        // throws, neither member has changed.
        CallbackStream monitor = _output_stream(library_->audio, {});
        CallbackStream driver = _driver_stream(library_->audio, {});
        const std::lock_guard lock(streams_mutex_);
        ostream_.emplace(std::move(monitor));
        dstream_.emplace(std::move(driver));
    }
}

// Each check opens a sound-server connection: done here, the first start
// finds the default devices' answers kept.
void WebRTCAudioFrontend::check_default_formats() const
{
    // Reads library_ directly: this runs inside the opening task, where audio() would wait for the
    // very future that task has to complete.
    const SoundDevice& audio = library_->audio;
    // The rates returned are thrown away; the call is made for the answers SoundDevice keeps. The
    // member pointer selects the input or the output query.
    const auto check = [&audio](const DeviceList& list, auto supported) {
        // Without any device the list has no default to check.
        const auto index = static_cast<std::size_t>(list.default_index);
        if (list.default_index >= 0 && index < list.devices.size()) {
            try {
                (void)(audio.*supported)(list.devices[index]);
            } catch (const InvalidValueError&) {
                // A default that names several devices: the start that
                // chooses it reports that.
            }
        }
    };
    check(audio.devices_in(), &SoundDevice::supported_sampletes_in);
    check(audio.devices_out(), &SoundDevice::supported_sampletes_out);
}

// Runs the opening on its own thread and reports through two ways: the callback gets a null
// pointer on success or the exception, and the shared future keeps the same outcome for audio().
// The callback runs on the opening thread before the future is ready, so it must not call audio()
// or stop(), which would wait for the task they are called from.
void WebRTCAudioFrontend::open_library_in_background(std::function<void(std::exception_ptr)> opened)
{
    opening_ = std::async(std::launch::async, [this, opened = std::move(opened)] {
        platform::set_current_thread_name("audio-open");
        std::exception_ptr failure;
        try {
            open_library();
            check_default_formats();
        } catch (...) {
            failure = std::current_exception();
        }
        opened(failure);
        // Thrown again so that the future stores it, and every later audio() call reports the
        // failed opening instead of using a library that is not there.
        if (failure) {
            std::rethrow_exception(failure);
        }
    }).share();
}

// With a background opening, waits for it and rethrows its failure on each call. Without one, the
// first call opens the library on the calling thread. If the library's constructor throws there,
// library_ stays empty and the next call tries again.
const SoundDevice& WebRTCAudioFrontend::audio()
{
    if (opening_.valid()) {
        opening_.get();
    } else if (!library_) {
        open_library();
    }
    return library_->audio;
}

// Zero and negative numbers stand for "not set", which an atomic int cannot say otherwise. A
// stored 0 gives no value, and the stream request then uses its default; 48000 is passed on.
std::optional<int> WebRTCAudioFrontend::optional_of(const std::atomic<int>& value) noexcept
{
    const int stored = value.load();
    return stored > 0 ? std::optional<int>(stored) : std::nullopt;
}

void WebRTCAudioFrontend::set_volume(double volume)
{
    volume_.store(volume);
    SPDLOG_LOGGER_DEBUG(logger_, "Volume value: {}", volume);
}

// Keeps "never set" apart from "off": no value until the first set_test_mode(), then true or
// false.
std::optional<bool> WebRTCAudioFrontend::test_mode() const noexcept
{
    const TestMode mode = test_mode_.load();
    return mode == TestMode::unset ? std::nullopt : std::optional<bool>(mode == TestMode::on);
}

void WebRTCAudioFrontend::set_test_mode(bool test_mode) noexcept
{
    test_mode_.store(test_mode ? TestMode::on : TestMode::off);
}

// Returns a copy made under the lock, since another thread may replace the string at any time.
std::optional<std::string> WebRTCAudioFrontend::in_device() const
{
    const std::lock_guard lock(settings_mutex_);
    return in_device_;
}

void WebRTCAudioFrontend::set_in_device(std::string_view display_text)
{
    // Resolved before the lock is taken, as audio() may wait for the opening or throw. On a throw
    // the earlier device stays.
    std::string name = audio().devstr_to_name(display_text);
    const std::lock_guard lock(settings_mutex_);
    in_device_ = std::move(name);
}

std::optional<std::string> WebRTCAudioFrontend::out_device() const
{
    const std::lock_guard lock(settings_mutex_);
    return out_device_;
}

void WebRTCAudioFrontend::set_out_device(std::string_view display_text)
{
    // The name gets the host API of the open library, and is not checked against the device list
    // here; a name without a match fails later, when a rate is chosen or a stream created.
    std::string name = audio().devstr_to_name(display_text);
    const std::lock_guard lock(settings_mutex_);
    out_device_ = std::move(name);
}

std::string WebRTCAudioFrontend::dtype() const
{
    const std::lock_guard lock(settings_mutex_);
    return dtype_;
}

void WebRTCAudioFrontend::set_dtype(std::string dtype)
{
    const std::lock_guard lock(settings_mutex_);
    dtype_ = std::move(dtype);
}

// The block size follows from the rate the device takes, not from the one asked for. If 16000 is
// wanted and the device accepts only 44100 and up, 10 ms make 441 frames and so a block of 448.
// When no rate is accepted the call throws before either value is stored.
void WebRTCAudioFrontend::define_device_settings_in(std::string_view device, int samplerate)
{
    const int chosen = audio().define_device_samplerate_in(device, samplerate);
    in_samplerate_.store(chosen);
    in_blocksize_.store(SoundDevice::define_device_blocksize(chosen, min_in_latency_ms_));
}

// The monitor and the virtual-device stream both use this rate and block size, though only the
// device named here is asked about them.
void WebRTCAudioFrontend::define_device_settings_out(std::string_view device, int samplerate)
{
    const int chosen = audio().define_device_samplerate_out(device, samplerate);
    out_samplerate_.store(chosen);
    out_blocksize_.store(SoundDevice::define_device_blocksize(chosen, min_out_latency_ms_));
}

// Fills each missing option from the device's record. A named device is resolved among all host
// APIs and throws InvalidValueError without exactly one match; without a name, the library's
// default device for the direction is taken.
platform::StreamRequest WebRTCAudioFrontend::stream_request(
    const SoundDevice& sound, const StreamOptions& options, Direction direction)
{
    const DeviceRecord& device = options.device
        ? sound.resolve_device(*options.device, direction)
        : sound.device_record(platform::library_default_device(direction));
    const bool input = direction == Direction::input;
    platform::StreamRequest request;
    request.device = device.index;
    request.direction = direction;
    request.channels
        = options.channels.value_or(input ? device.max_input_channels : device.max_output_channels);
    // Every format other than float32 is requested as 16-bit integers.
    request.format = sample_format_named(options.dtype) == SampleFormat::float32 ? paFloat32 : paInt16;
    request.suggested_latency_s
        = input ? device.default_high_input_latency : device.default_high_output_latency;
    request.samplerate_hz = options.samplerate ? *options.samplerate : device.default_samplerate;
    // Without a block size PortAudio picks the buffer length itself, and it may vary between
    // callbacks.
    request.frames_per_buffer
        = options.blocksize ? static_cast<unsigned long>(*options.blocksize) : paFramesPerBufferUnspecified;
    return request;
}

CallbackStream WebRTCAudioFrontend::_input_stream(const SoundDevice& sound, const StreamOptions& options)
{
    return CallbackStream::capturing(q_in_, stream_request(sound, options, Direction::input), "audio-mic");
}

// Reads from q_out_, while the driver stream below reads from q_driver_. With a queue each,
// neither output takes blocks meant for the other when both play.
CallbackStream WebRTCAudioFrontend::_output_stream(const SoundDevice& sound, const StreamOptions& options)
{
    return CallbackStream::playing(
        q_out_, stream_request(sound, options, Direction::output), "audio-monitor");
}

CallbackStream WebRTCAudioFrontend::_driver_stream(const SoundDevice& sound, const StreamOptions& options)
{
    return CallbackStream::playing(
        q_driver_, stream_request(sound, options, Direction::output), "audio-device");
}

// Values are matched by position, so their order must follow StreamOptions. dtype() takes
// settings_mutex_, so the caller must not hold it.
StreamOptions WebRTCAudioFrontend::stream_options(
    std::atomic<int>& samplerate, std::atomic<int>& blocksize, std::optional<std::string> device) const
{
    return {optional_of(samplerate), optional_of(blocksize), channels_, std::move(device), dtype()};
}

void WebRTCAudioFrontend::log_created(std::string_view prefix, const StreamOptions& options) const
{
    SPDLOG_LOGGER_INFO(logger_, "{}{}, {}, {}, {}, {}", prefix, describe(options.samplerate),
        describe(options.blocksize), describe(options.channels), options.device.value_or("None"),
        options.dtype);
}

// Does nothing outside test mode and leaves an earlier stream in place. In test mode the new
// stream is built before the lock is taken, so a device that cannot be resolved throws while the
// old stream is still untouched.
void WebRTCAudioFrontend::create_istream()
{
    if (!test_mode_on()) {
        return;
    }
    const StreamOptions options = stream_options(in_samplerate_, in_blocksize_, in_device());
    CallbackStream stream = _input_stream(audio(), options);
    {
        const std::lock_guard lock(streams_mutex_);
        istream_.emplace(std::move(stream));
    }
    log_created("Create istream: ", options);
}

// Has no mode check: whether the monitor plays is decided when the streams are started.
void WebRTCAudioFrontend::create_ostream()
{
    const StreamOptions options = stream_options(out_samplerate_, out_blocksize_, out_device());
    CallbackStream stream = _output_stream(audio(), options);
    {
        const std::lock_guard lock(streams_mutex_);
        ostream_.emplace(std::move(stream));
    }
    log_created("Create ostream: ", options);
}

void WebRTCAudioFrontend::create_dstream()
{
    if (!talvero_device_name_) {
        throw InvalidValueError("This system has no virtual audio device");
    }
    // The device name is the one read at construction, and the rate and block size are those of
    // the output settings, because the output route hands out a single block size for both
    // outputs.
    const StreamOptions options = stream_options(out_samplerate_, out_blocksize_, talvero_device_name_);
    CallbackStream stream = _driver_stream(audio(), options);
    {
        const std::lock_guard lock(streams_mutex_);
        dstream_.emplace(std::move(stream));
    }
    log_created("Create dstream: ", options);
}

// Takes one lock for all three, so no stream is replaced between the answers. "stopped" means open
// but not running, "none" that no stream was ever created.
StreamStates WebRTCAudioFrontend::stream_states()
{
    const auto state_of = [](const std::optional<CallbackStream>& stream) {
        if (!stream) {
            return StreamState::none;
        }
        if (!stream->is_open()) {
            return StreamState::closed;
        }
        return stream->is_running() ? StreamState::running : StreamState::stopped;
    };
    const std::lock_guard lock(streams_mutex_);
    return {state_of(istream_), state_of(ostream_), state_of(dstream_)};
}

// Returns the first fault found, or no value. Failures flagged by the streams come first, as they
// need no query; after that each device in use is looked up, which also finds one that vanished
// without its stream failing.
std::optional<std::string> WebRTCAudioFrontend::stream_fault_text()
{
    const auto failed
        = [](const std::optional<CallbackStream>& stream) { return stream && stream->has_failed(); };
    const auto open = [](const std::optional<CallbackStream>& stream) { return stream && stream->is_open(); };
    bool virtual_device_open = false;
    bool monitor_open = false;
    {
        const std::lock_guard lock(streams_mutex_);
        // in_device() takes settings_mutex_ while streams_mutex_ is held. Code that needs both
        // must keep this order, or two threads could block each other.
        if (test_mode_on() && failed(istream_)) {
            return device_fault_text(DeviceRole::microphone, in_device());
        }
        if (!test_mode_on() && failed(dstream_)) {
            return device_fault_text(DeviceRole::virtual_device, talvero_device_name_);
        }
        if (failed(ostream_)) {
            return device_fault_text(DeviceRole::monitor, out_device());
        }
        // Only the results leave the lock; the streams themselves may be replaced once it is
        // released.
        virtual_device_open = !test_mode_on() && open(dstream_);
        monitor_open = open(ostream_);
    }
    // Asked outside the lock: the sound server's answer takes milliseconds.
    if (virtual_device_open && !present(talvero_device_name_, Direction::output)) {
        return device_fault_text(DeviceRole::virtual_device, talvero_device_name_);
    }
    if (monitor_open && !present(out_device(), Direction::output)) {
        return device_fault_text(DeviceRole::monitor, out_device());
    }
    // The conversion's capture opens the microphone by its name.
    if (!test_mode_on() && !present(in_device(), Direction::input)) {
        return device_fault_text(DeviceRole::microphone, in_device());
    }
    return std::nullopt;
}

// Turns a qualified name into the bare name that the platform queries take. No match and several
// matches both give no value; other exceptions pass through, such as a failed opening from
// audio().
std::optional<std::string> WebRTCAudioFrontend::library_name(const std::string& device, Direction direction)
{
    try {
        return audio().resolve_device(device, direction).name;
    } catch (const InvalidValueError&) {
        return std::nullopt;
    }
}

bool WebRTCAudioFrontend::present(const std::optional<std::string>& device, Direction direction)
{
    // A device that was never chosen cannot be missing, so it raises no fault. A chosen name that
    // no longer resolves counts as absent.
    if (!device) {
        return true;
    }
    const std::optional<std::string> name = library_name(*device, direction);
    return name && platform::device_present(*name, direction);
}

bool WebRTCAudioFrontend::sound_servers_answer()
{
    const auto answers = [this](const std::optional<std::string>& device, Direction direction) {
        // A device no longer listed is named by the choice of its rate.
        const std::optional<std::string> name = device ? library_name(*device, direction) : std::nullopt;
        // Unlike in present(), a name that does not resolve passes here, so false means only that
        // a server gave no answer. The output is not asked once the input has failed.
        return !name || platform::sound_server_answers(*name);
    };
    return answers(in_device(), Direction::input) && answers(out_device(), Direction::output);
}

// Must come before the streams of a new run are started, as the start methods return without
// effect while the event is set. It takes the lock under which they test it, so the event is not
// cleared halfway through a start.
void WebRTCAudioFrontend::begin_session()
{
    const std::lock_guard lock(streams_mutex_);
    event_.clear();
}

// Uses wait() and not get(): a failed opening must not throw here and keep stop() from doing its
// work.
void WebRTCAudioFrontend::wait_for_opening() const
{
    if (opening_.valid()) {
        opening_.wait();
    }
}

// Stops only the streams the mode uses: test mode the microphone and monitor, conversion the
// virtual device, and hearing oneself without test mode both outputs. The lock is taken for one
// stream at a time and is free again while the queues are handled.
void WebRTCAudioFrontend::stop()
{
    // The opening's library calls and its placeholder streams end first.
    wait_for_opening();
    const StopUnderWay under_way(event_);
    // Set before any stream is stopped. A start that already holds the lock finishes first and its
    // stream is stopped below; a later one sees the event and does nothing.
    event_.set();
    // Read once, so the microphone and virtual-device steps agree even if the mode changes during
    // the stop.
    const bool test = test_mode_on();
    if (test) {
        const std::lock_guard lock(streams_mutex_);
        if (istream_) {
            istream_->stop();
        }
    }
    // Comes after the event is set, so a reader that wakes up here can see that the run is over.
    q_in_.put_wake_up();
    if (hear_myself() || test) {
        {
            const std::lock_guard lock(streams_mutex_);
            if (ostream_) {
                ostream_->stop();
            }
        }
        // Renewed only after the stream that reads from it has been stopped; the same order holds
        // for q_driver_ below.
        q_out_.renew();
    }
    if (!test) {
        {
            const std::lock_guard lock(streams_mutex_);
            if (dstream_) {
                dstream_->stop();
            }
        }
        q_driver_.renew();
    }
    // The input queue is renewed last, after the wake-up put into it above and after the outputs
    // have stopped.
    q_in_.renew();
}

// Stops first, then closes the streams of the current mode. stop() has released streams_mutex_ by
// the time it returns, so it can be taken again here. The closed streams stay in their members
// until a create method replaces them.
void WebRTCAudioFrontend::close()
{
    stop();
    const bool test = test_mode_on();
    if (test) {
        const std::lock_guard lock(streams_mutex_);
        if (istream_) {
            istream_->close();
        }
    }
    // Put again because stop() renewed the queue after its own wake-up.
    q_in_.put_wake_up();
    const std::lock_guard lock(streams_mutex_);
    if (ostream_ && (hear_myself() || test)) {
        ostream_->close();
    }
    if (dstream_ && !test) {
        dstream_->close();
    }
}

// Conversion starts only the virtual device, test only the monitor, and hearing oneself both. It
// is called back from the output generators' route, and a run that was stopped before this point
// returns without starting or throwing.
void WebRTCAudioFrontend::start_output_streams(OutputMode mode)
{
    const std::lock_guard lock(streams_mutex_);
    // stop() sets the event before it takes the lock to stop the streams:
    // a stream started here after that would play on with no run.
    if (event_.is_set()) {
        return;
    }
    // Without any output device at construction, a stream exists only once
    // a device was chosen for it.
    if (mode != OutputMode::conversion) {
        if (!ostream_) {
            throw InvalidValueError("No output stream has been created");
        }
        ostream_->start();
    }
    if (mode != OutputMode::test) {
        if (!dstream_) {
            throw InvalidValueError("No virtual-device stream has been created");
        }
        dstream_->start();
    }
}

void WebRTCAudioFrontend::start_input_stream()
{
    const std::lock_guard lock(streams_mutex_);
    // Tested before the check for a missing stream, so a run that is already stopped ends quietly
    // instead of with an error.
    if (event_.is_set()) {
        return;
    }
    if (!istream_) {
        throw InvalidValueError("No input stream has been created");
    }
    istream_->start();
}

// The callbacks hold this object's address, so the front end must outlive every route and
// generator made from it. The block size is passed as a function, so each call reads the current
// setting.
OutputRoute WebRTCAudioFrontend::output_route()
{
    return {event_, q_out_, q_driver_, volume_, [this] { return out_blocksize(); },
        [this](OutputMode mode) { start_output_streams(mode); }};
}

InputStreamGenerator WebRTCAudioFrontend::input_stream_generator()
{
    // The stream is not started here; the generator gets the means to start it, and the same
    // lifetime rule applies as for the output route.
    return InputStreamGenerator({event_, q_in_, [this] { start_input_stream(); }});
}

// Hearing oneself is tested first and so wins when test mode is on as well: the mode is then
// hear_myself, and both outputs are started.
OutputStreamGenerator WebRTCAudioFrontend::output_stream_generator()
{
    if (hear_myself()) {
        return output_stream_generator_hear_myself();
    }
    if (test_mode_on()) {
        return output_stream_generator_test();
    }
    return output_stream_generator_default();
}

OutputStreamGenerator WebRTCAudioFrontend::output_stream_generator_hear_myself()
{
    return {OutputMode::hear_myself, output_route()};
}

OutputStreamGenerator WebRTCAudioFrontend::output_stream_generator_default()
{
    // In this mode start_output_streams() leaves the monitor alone, so the converted voice goes to
    // the virtual device only.
    return {OutputMode::conversion, output_route()};
}

OutputStreamGenerator WebRTCAudioFrontend::output_stream_generator_test()
{
    // Plays on the monitor only, so this mode also works on a system without a virtual device.
    return {OutputMode::test, output_route()};
}

} // namespace talvero::audio
