/*
 * Runs one conversion: my_process builds the peer connection and pulls frames from
 * response_iterator, which negotiates over a short-lived signalling channel and then yields the
 * received audio. Meanwhile the connection's handlers start the microphone and set the engine
 * state that wait_until_warmed_up waits for through cond_var_. The iterator keeps a failure aside
 * until the channel is closed and the host told of the end, then rethrows it. stop_stream sets
 * stopped_, wakes the waits and watches running_ through ended_. These flags have no lock and rely
 * on the single loop thread; the capture callback touches only the audio sender.
 */
#include "client/conversion_session.h"

#include "audio/device_fault.h"
#include "client/session_error_text.h"
#include "client/signalling_channel.h"
#include "common/exceptions.h"
#include "common/json.h"
#include "common/utils.h"
#include "platform/capture/microphone_capture.h"
#include "platform/webrtc/connection_states.h"
#include "platform/webrtc/peer_connection.h"
#include "platform/webrtc/remote_audio_track.h"

#include <QUrl>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

namespace talvero {

namespace {

using namespace std::chrono_literals;

// How long a stop waits for the session body to come to its end.
constexpr auto session_end_timeout = 5s;

const std::shared_ptr<spdlog::logger>& log()
{
    static const auto logger = get_logger("client.webrtc");
    return logger;
}

double wall_clock_s()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Json text_or_null(const std::optional<std::string>& value)
{
    // An unset value stays in the message as an explicit null instead of losing its key.
    return value ? Json(*value) : Json(nullptr);
}

std::string capture_device_name(const std::string& in_device)
{
    // Keeps the part before the first comma: "Headset, Host" gives "Headset". Without a comma find
    // gives npos, and substr then takes the whole text.
    return in_device.substr(0, in_device.find(','));
}

std::string text_of(const Json& answer, const char* key)
{
    // The order matters: the const operator[] must not be used with a missing key, so the object
    // and key checks come before the type check.
    if (!answer.is_object() || !answer.contains(key) || !answer[key].is_string()) {
        throw LookupError(std::string("The service's answer lacks \"") + key + '"');
    }
    return answer[key].get<std::string>();
}

// Devices are polled, so a fault is noticed up to about a quarter of a second after it happens.
constexpr std::chrono::milliseconds device_watch_interval{250};

// The service went away without ending its track: the user is told, where a
// track the service ended itself is a normal end.
bool peer_was_lost(const webrtc::RemoteAudioTrack& track)
{
    const auto reason = track.end_reason();
    return reason == webrtc::TrackEndReason::timed_out || reason == webrtc::TrackEndReason::connection_failed;
}

// Marks the session body as ended however it ends.
class RunningMark {
public:
    RunningMark(bool& running, platform::Notification& ended)
        : running_(running)
        , ended_(ended)
    {
        running_ = true; // NOLINT(cppcoreguidelines-prefer-member-initializer): sets the flag it refers to
    }
    ~RunningMark()
    {
        // The flag is cleared before the notification, so a woken stop_stream finds running_ false
        // and leaves its loop. Being in a destructor, this also covers a body that ends by an
        // exception.
        running_ = false;
        ended_.notify();
    }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;
    RunningMark(RunningMark&&) = delete;
    RunningMark& operator=(RunningMark&&) = delete;

private:
    bool& running_;
    platform::Notification& ended_;
};

} // namespace

ConversionSession::ConversionSession(
    SessionContext context, SessionHost& client, SessionParameters parameters)
    : context_(context)
    , client_(client)
    , parameters_(std::move(parameters))
{
    device_watch_.setInterval(device_watch_interval);
    // The timer is a member, so this connection cannot outlive the session that the lambda points
    // to.
    QObject::connect(&device_watch_, &QTimer::timeout, [this] { watch_devices(); });
}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares. Members go in reverse order, so audio_player_, which pushes into the connection's
// sender, is destroyed before pc_.
ConversionSession::~ConversionSession() = default;

QCoro::Task<> ConversionSession::my_process()
{
    // Declared first and so destroyed last: a waiting stop_stream is told of the end only after
    // the other locals here are gone.
    const RunningMark running(running_, ended_);
    webrtc::PeerConnectionOptions options{context_.ice_servers};
    // Without a sample rate from the front end, the option keeps its own default.
    options.send_sample_rate_hz = parameters_.in_samplerate.value_or(options.send_sample_rate_hz);
    pc_ = std::make_unique<webrtc::PeerConnection>(std::move(options));
    // The handlers are connected before the offer is made, so no state change or track of the
    // negotiation is missed. With pc_ as the context object, they are disconnected when it is
    // destroyed.
    QObject::connect(pc_.get(), &webrtc::PeerConnection::connection_state_changed, pc_.get(),
        [this](webrtc::ConnectionState state) { on_connectionstatechange(state); });
    QObject::connect(pc_.get(), &webrtc::PeerConnection::error, pc_.get(),
        [](const QString& message) { on_error(message); });
    QObject::connect(pc_.get(), &webrtc::PeerConnection::signaling_state_changed, pc_.get(),
        [](webrtc::SignalingState state) {
            SPDLOG_LOGGER_INFO(log(), "pc.signalingState: {}", webrtc::to_string(state));
        });
    QObject::connect(pc_.get(), &webrtc::PeerConnection::ice_gathering_state_changed, pc_.get(),
        [](webrtc::IceGatheringState state) {
            SPDLOG_LOGGER_INFO(log(), "pc.iceGatheringState: {}", webrtc::to_string(state));
        });
    QObject::connect(pc_.get(), &webrtc::PeerConnection::ice_connection_state_changed, pc_.get(),
        [](webrtc::IceConnectionState state) {
            SPDLOG_LOGGER_INFO(log(), "pc.iceConnectionState: {}", webrtc::to_string(state));
        });
    QObject::connect(pc_.get(), &webrtc::PeerConnection::track, pc_.get(),
        [this](webrtc::RemoteAudioTrack* track) { on_track(track); });
    pc_->add_audio_transceiver(webrtc::TransceiverDirection::sendrecv);

    int frame_count = 0;
    double previous_frame_s = wall_clock_s();
    // The generator is lazy: negotiation begins with the first frame asked for here. A failure it
    // rethrows at its end leaves through this loop to the caller of my_process.
    QCORO_FOREACH(const webrtc::AudioFrame& frame, response_iterator())
    {
        const double now_s = wall_clock_s();
        SPDLOG_LOGGER_DEBUG(log(), "Time between two frames: {}", now_s - previous_frame_s);
        // The first frame gives the delay in seconds since the connection was reported as
        // connected. The clock values serve only the debug lines.
        if (frame_count == 0) {
            time_out_ = now_s;
            SPDLOG_LOGGER_DEBUG(log(), "Delay: {}", time_out_ - time_in_);
        }
        // The first channel of the interleaved pairs.
        first_channel_.clear();
        // One sample is taken per step of channel_count: with two channels, L0 R0 L1 R1 becomes L0
        // L1. The vector is cleared, not replaced, so its storage is reused from frame to frame.
        for (std::size_t i = 0; i < frame.interleaved_samples.size();
             i += webrtc::AudioFrame::channel_count) {
            first_channel_.push_back(frame.interleaved_samples[i]);
        }
        ++frame_count;
        _fill_in_out_queue(first_channel_);
        previous_frame_s = now_s;
    }
}

QCoro::AsyncGenerator<webrtc::AudioFrame> ConversionSession::response_iterator()
{
    std::exception_ptr failure;
    {
        SignallingChannel::Timeouts waits;
        waits.receive = context_.timeouts.answer;
        SignallingChannel channel(context_.tls, waits);
        // Published so that stop_stream can abort a wait on the channel. It points to a local of
        // this block, so it must be null again before the block ends.
        signalling_ = &channel;
        try {
            // Every awaited task is named: g++ 12 mishandles temporaries inside
            // co_await (they can be destroyed twice, or never).
            const QUrl address(QString::fromStdString(
                "wss://" + context_.network_address + "/ws?token=" + client_.token().value_or("")));
            QCoro::Task<> opening = channel.open(address);
            co_await opening;
            QCoro::Task<> negotiation = negotiate(channel);
            co_await negotiation;
        } catch (...) {
            // co_await is not allowed inside a catch handler, so the exception is kept and the
            // channel is closed below on both paths.
            failure = std::current_exception();
        }
        signalling_ = nullptr;
        QCoro::Task<> closing = channel.close();
        co_await closing;
    }
    if (!failure) {
        // negotiate returns only once the engine is warmed up, so the host hears of it here and
        // the device watch starts with the audio.
        client_.warmed_up();
        device_watch_.start();
        try {
            // Thrown inside the try so that a missing track takes the same way out as other
            // failures, through the clean-up below.
            if (audio_track_ == nullptr) {
                throw std::runtime_error("The service sent no audio track");
            }
            while (true) {
                QCoro::Task<webrtc::AudioFrame> arriving = audio_track_->next_frame();
                webrtc::AudioFrame frame = co_await arriving;
                co_yield frame;
            }
        } catch (const webrtc::TrackEndedError&) {
            SPDLOG_LOGGER_INFO(log(), "Stream track ended");
            // The cause is chosen in order. A device fault comes first, because watch_devices
            // closed the connection itself and the ended track is just the result. After a stop, a
            // lost peer is no failure; otherwise it is reported. Any other end of the track
            // finishes without an exception.
            if (device_failure_) {
                failure = device_failure_;
            } else if (!stopped_ && peer_was_lost(*audio_track_)) {
                failure = std::make_exception_ptr(std::runtime_error(_explain(-3)));
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Both try blocks keep their exceptions, so a failed session also stops the watch and reports
    // its end before the rethrow.
    device_watch_.stop();
    report_finished();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<> ConversionSession::negotiate(SignallingChannel& channel)
{
    const Json settings{
        {"settings",
            Json{{"language", text_or_null(client_.language())}, {"gender", text_or_null(client_.gender())},
                {"voice", text_or_null(client_.voice())}}},
        {"type", "session-settings"}};
    // The settings go out ahead of the offer on the same channel.
    channel.send(QString::fromStdString(to_wire_json(settings)));

    QCoro::Task<webrtc::SessionDescription> offering = pc_->create_offer();
    const webrtc::SessionDescription offer = co_await offering;
    QCoro::Task<> describing = pc_->set_local_description(offer);
    co_await describing;
    SPDLOG_LOGGER_INFO(log(), "icegatheringstate: {}", webrtc::to_string(pc_->ice_gathering_state()));
    // Read back from the connection instead of sending `offer`, so the service gets the
    // description as it stands after being applied.
    const auto local = pc_->local_description();
    if (!local) {
        throw std::runtime_error("The peer connection has no local description");
    }
    channel.send(QString::fromStdString(to_wire_json(Json{{"sdp", local->sdp}, {"type", local->type}})));

    QCoro::Task<QString> receiving = channel.receive();
    const QString answer_text = co_await receiving;
    const Json answer = parse_json(answer_text.toStdString());
    webrtc::SessionDescription remote{text_of(answer, "type"), text_of(answer, "sdp")};
    QCoro::Task<> answering = pc_->set_remote_description(remote);
    co_await answering;
    // Awaited while the channel is still open: the caller closes it only after the warm-up has
    // succeeded or failed.
    QCoro::Task<> warming_up = wait_until_warmed_up();
    co_await warming_up;
}

QCoro::Task<> ConversionSession::wait_until_warmed_up()
{
    // A fixed deadline on the steady clock keeps repeated wake-ups from extending the wait. With a
    // limit of 10 s and a wake-up after 4 s, the next wait lasts at most 6 s.
    const auto deadline = std::chrono::steady_clock::now() + context_.timeouts.warm_up;
    while (!client_.is_warmed_up()) {
        // A notification says only that something changed, so each round checks the reasons again:
        // a microphone that failed to start gives its own error instead of a time-out.
        if (capture_failure_) {
            std::rethrow_exception(capture_failure_);
        }
        if (stopped_) {
            throw std::runtime_error("The session was stopped");
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast drops fractions, so less than one millisecond left already counts as expired.
        if (left.count() <= 0) {
            throw std::runtime_error("Connection failed");
        }
        const bool changed = co_await cond_var_.wait(left);
        if (!changed) {
            throw std::runtime_error("Connection failed");
        }
    }
}

void ConversionSession::_fill_in_out_queue(std::span<const std::int16_t> audio)
{
    // A missing or negative block size becomes 0; cast directly, -1 would turn into a huge
    // unsigned count.
    const auto block_frames = static_cast<std::size_t>(std::max(0, parameters_.out_blocksize.value_or(0)));
    client_.take_pending_blocks(audio, block_frames, [this] { return parameters_.output.next(); });
}

void ConversionSession::on_connectionstatechange(webrtc::ConnectionState state)
{
    SPDLOG_LOGGER_INFO(log(), "pc.connectionState: {}", webrtc::to_string(state));
    if (state == webrtc::ConnectionState::connected) {
        time_in_ = wall_clock_s();
        try {
            // The capture starts before the state is set, so the engine counts as warmed up only
            // with a working microphone. An exception must not pass through Qt's signal delivery;
            // it is stored for wait_until_warmed_up to rethrow.
            start_capture();
            client_.set_engine_state(State::WARMED_UP);
        } catch (const std::exception& error) {
            capture_failure_ = std::current_exception();
            pc_->report_error(QString::fromStdString(error.what()));
        }
        // Notified on success and failure alike, as the waiter has to look at either outcome.
        cond_var_.notify();
    } else if (state == webrtc::ConnectionState::failed) {
        pc_->report_error(QStringLiteral("Connection state failed"));
        client_.set_engine_state(State::FAILED);
        cond_var_.notify();
    }
}

void ConversionSession::start_capture()
{
    const std::string device = capture_device_name(context_.frontend.in_device().value_or(std::string()));
    // The capture's thread pushes straight into the send branch.
    audio_player_ = std::make_unique<capture::MicrophoneCapture>(capture::capture_input_for_device(device),
        parameters_.in_samplerate.value_or(0),
        [sender = pc_->audio_sender()](std::span<const std::int16_t> samples) { sender->push(samples); });
}

// A microphone capture or a stream of the front end that ended by an error
// ends the session with a text naming the device, instead of a conversion
// that goes on without input or output.
void ConversionSession::watch_devices()
{
    std::optional<std::string> fault;
    if (audio_player_ && !audio_player_->running()) {
        fault = audio::device_fault_text(audio::DeviceRole::microphone, context_.frontend.in_device());
    } else {
        fault = context_.frontend.stream_fault_text();
    }
    // Only the first fault counts, and none after a stop, when devices going quiet is expected.
    if (fault && !device_failure_ && !stopped_) {
        SPDLOG_LOGGER_ERROR(log(), "{}", *fault);
        device_watch_.stop();
        // Stored before the close, so that response_iterator finds the reason when the track ends.
        device_failure_ = std::make_exception_ptr(std::runtime_error(*fault));
        pc_->close();
    }
}

void ConversionSession::on_error(const QString& message)
{
    SPDLOG_ERROR("{}", message.toStdString());
}

void ConversionSession::on_track(webrtc::RemoteAudioTrack* track)
{
    SPDLOG_LOGGER_INFO(log(), "Track {} received", webrtc::RemoteAudioTrack::kind());
    // Kept for response_iterator, which reads it after the negotiation; the log handler below has
    // the track as its context and goes with it.
    audio_track_ = track;
    QObject::connect(track, &webrtc::RemoteAudioTrack::ended, track, [](webrtc::TrackEndReason reason) {
        SPDLOG_LOGGER_INFO(log(), "Track ended: {}", webrtc::to_string(reason));
    });
}

void ConversionSession::report_finished()
{
    // exchange gives the old value: false on the first call, which informs the host, and true
    // afterwards, which does nothing.
    if (!std::exchange(finished_reported_, true)) {
        client_.finished();
    }
}

QCoro::Task<> ConversionSession::stop_stream()
{
    // Set before anything is closed, so that the waits and the iterator woken by the steps below
    // see a wanted stop, not a lost peer.
    stopped_ = true;
    device_watch_.stop();
    if (signalling_ != nullptr) {
        signalling_->abort();
    }
    if (pc_) {
        pc_->close();
    }
    // The microphone is released now, not when the next session replaces
    // this one.
    audio_player_.reset();
    // Wakes a warm-up wait, which then sees stopped_ and throws.
    cond_var_.notify();
    // Returns at once if the body is not running. Otherwise the flag is checked again after each
    // notification, and one wait of 5 s without any gives up with a warning, so a stuck body
    // cannot hold the caller forever.
    while (running_) {
        const bool ended = co_await ended_.wait(session_end_timeout);
        if (!ended) {
            SPDLOG_LOGGER_WARN(log(), "The session did not end in time after its stop");
            break;
        }
    }
}

} // namespace talvero
