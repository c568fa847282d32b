#pragma once

#include "audio/frontend.h"
#include "client/session_host.h"
#include "platform/tasks/notification.h"
#include "platform/webrtc/audio_frame.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QTimer>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace talvero {

namespace webrtc {
class PeerConnection;
class RemoteAudioTrack;
enum class ConnectionState;
} // namespace webrtc

namespace capture {
class MicrophoneCapture;
}

class SignallingChannel;

// What one session takes from the front end when it starts.
struct SessionParameters {
    std::optional<int> in_samplerate;
    std::optional<int> out_blocksize;
    audio::OutputStreamGenerator output;
};

// One conversion session of the streaming client: the peer connection and
// its handlers, the negotiation over the signalling channel, the microphone
// capture once connected, and the received voice copied into the front
// end's output blocks. Lives and runs on the session's loop thread.
class ConversionSession {
public:
    ConversionSession(SessionContext context, SessionHost& client, SessionParameters parameters);
    ~ConversionSession();
    ConversionSession(const ConversionSession&) = delete;
    ConversionSession& operator=(const ConversionSession&) = delete;
    ConversionSession(ConversionSession&&) = delete;
    ConversionSession& operator=(ConversionSession&&) = delete;

    // The session body: returns when the received stream has ended.
    QCoro::Task<> my_process();
    // Ends the session: closes the peer connection and the signalling, and
    // returns once my_process has come to its end.
    QCoro::Task<> stop_stream();
    // True once stop_stream() began: the session's end is then no failure.
    [[nodiscard]] bool was_stopped() const noexcept { return stopped_; }

private:
    QCoro::AsyncGenerator<webrtc::AudioFrame> response_iterator();
    QCoro::Task<> negotiate(SignallingChannel& channel);
    QCoro::Task<> wait_until_warmed_up();
    void _fill_in_out_queue(std::span<const std::int16_t> audio);

    void on_connectionstatechange(webrtc::ConnectionState state);
    static void on_error(const QString& message);
    void on_track(webrtc::RemoteAudioTrack* track);
    void start_capture();
    void watch_devices();
    void report_finished();

    SessionContext context_;
    SessionHost& client_;
    SessionParameters parameters_;
    std::unique_ptr<webrtc::PeerConnection> pc_;
    webrtc::RemoteAudioTrack* audio_track_ = nullptr; // owned by pc_
    std::unique_ptr<capture::MicrophoneCapture> audio_player_;
    SignallingChannel* signalling_ = nullptr; // while negotiating
    platform::Notification cond_var_; // the engine state changed
    platform::Notification ended_; // my_process returned
    std::vector<std::int16_t> first_channel_; // reused for every frame
    std::exception_ptr capture_failure_;
    QTimer device_watch_; // while the voice flows
    std::exception_ptr device_failure_; // a device that stopped working ended the session
    double time_in_ = 0;
    double time_out_ = 0;
    bool stopped_ = false;
    bool running_ = false;
    bool finished_reported_ = false;
};

} // namespace talvero
