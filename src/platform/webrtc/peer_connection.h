#pragma once

#include "platform/webrtc/audio_sender.h"
#include "platform/webrtc/change_notifier.h"
#include "platform/webrtc/connection_states.h"
#include "platform/webrtc/dtls_fingerprint.h"
#include "platform/webrtc/event_relay.h"
#include "platform/webrtc/gst_handles.h"
#include "platform/webrtc/ice_servers.h"
#include "platform/webrtc/peer_activity.h"
#include "platform/webrtc/remote_audio_track.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace talvero::webrtc {

// A failure of the WebRTC implementation: an action it refused, an SDP it
// cannot apply, an operation cut short by close().
class PeerConnectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SessionDescription {
    std::string type; // "offer", "answer", "pranswer", "rollback"
    std::string sdp;
};

enum class TransceiverDirection { sendrecv, sendonly, recvonly };

struct PeerConnectionOptions {
    IceServers ice_servers;
    int send_sample_rate_hz = 48000; // rate of the mono samples given to the sender
    std::chrono::milliseconds jitter_buffer_latency{20};
    // A connected peer that sends neither RTP nor RTCP for this long is
    // gone: the connection fails. A live peer that sends no media still
    // reports on what it receives.
    std::chrono::milliseconds peer_silence_limit{3500};
};

// One WebRTC peer connection over GStreamer's webrtcbin with at most one
// audio transceiver. It lives in the thread that creates it: every member is
// called there, and every event of GStreamer's threads reaches it queued
// through that thread's event loop, so its signals are emitted there too.
//
// Candidates are not trickled: set_local_description() returns once ICE
// gathering is complete, so local_description() then carries every
// candidate.
class PeerConnection : public QObject {
    Q_OBJECT

public:
    explicit PeerConnection(PeerConnectionOptions options, QObject* parent = nullptr);
    ~PeerConnection() override;
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;
    PeerConnection(PeerConnection&&) = delete;
    PeerConnection& operator=(PeerConnection&&) = delete;

    // Adds the one audio transceiver with its send branch; before the
    // offer. PeerConnectionError when there is one already.
    void add_audio_transceiver(TransceiverDirection direction);

    [[nodiscard]] QCoro::Task<SessionDescription> create_offer();
    // The descriptions are read before the first suspension (taken by
    // reference: g++ 12 destroys by-value coroutine arguments built from a
    // temporary twice).

    // Returns once ICE gathering is complete.
    [[nodiscard]] QCoro::Task<> set_local_description(const SessionDescription& description);
    // Duplicate remote candidates are dropped first. InvalidValueError for
    // an unknown type or a text that is no SDP, PeerConnectionError when
    // webrtcbin refuses it.
    [[nodiscard]] QCoro::Task<> set_remote_description(const SessionDescription& description);
    [[nodiscard]] std::optional<SessionDescription> local_description() const;

    [[nodiscard]] ConnectionState connection_state() const noexcept { return connection_state_; }
    [[nodiscard]] IceGatheringState ice_gathering_state() const noexcept { return ice_gathering_state_; }

    // The entry of the send branch, for the capture's thread; null before
    // add_audio_transceiver(). It takes samples once the connection is
    // "connected" and drops them after close().
    [[nodiscard]] std::shared_ptr<AudioSender> audio_sender() const { return sender_; }
    // The remote peer's audio track, announced by track() once a remote
    // description that sends audio is set; null until then. Its frames flow
    // when the peer's media arrives.
    [[nodiscard]] RemoteAudioTrack* remote_track() const noexcept
    {
        return remote_track_announced_ ? remote_track_ : nullptr;
    }

    // Ends the local track (with an RTCP BYE to the peer), the remote track
    // and every pending operation, and stops the media. Idempotent.
    void close();

    // For the owner's handlers: emits error() with the message.
    void report_error(const QString& message);

Q_SIGNALS:
    void connection_state_changed(talvero::webrtc::ConnectionState state);
    void ice_connection_state_changed(talvero::webrtc::IceConnectionState state);
    void ice_gathering_state_changed(talvero::webrtc::IceGatheringState state);
    void signaling_state_changed(talvero::webrtc::SignalingState state);
    void track(talvero::webrtc::RemoteAudioTrack* track);
    void error(const QString& message);

private:
    struct PromiseOutcome {
        std::shared_ptr<GstStructure> reply;
        std::optional<std::string> failure;
    };

    void connect_signals();
    void announce_remote_track();
    void settle_promise(std::uint64_t id, PromiseOutcome outcome);
    void on_connection_state(ConnectionState state);
    void fail(const QString& reason);

    // Emits a webrtcbin action signal that answers through a GstPromise and
    // waits on this thread for the answer.
    QCoro::Task<std::shared_ptr<GstStructure>> run_promised(
        const char* action, GstWebRTCSessionDescription* description);

    static void on_property_notify(GstElement* webrtcbin, GParamSpec* property, gpointer data);
    static void on_promise_changed(GstPromise* promise, gpointer data);
    static void on_pad_added(GstElement* webrtcbin, GstPad* pad, gpointer data);
    static void on_ssrc_bye(GstElement* rtpbin, guint session, guint ssrc, gpointer data);
    static void on_ssrc_timeout(GstElement* rtpbin, guint session, guint ssrc, gpointer data);
    void watch_incoming_rtcp();
    void watch_peer_activity();
    static GstBusSyncReply on_bus_message(GstBus* bus, GstMessage* message, gpointer data);

    PeerConnectionOptions options_;
    std::uint32_t send_ssrc_;
    std::shared_ptr<EventRelay<PeerConnection>> relay_;
    GstElementHandle pipeline_;
    GstElementHandle webrtcbin_;
    std::shared_ptr<AudioSender> sender_;
    RemoteAudioTrack* remote_track_; // child of this
    std::optional<std::uint32_t> remote_ssrc_; // of the remote stream, once it flows
    bool remote_track_announced_ = false;
    bool closed_ = false;
    std::optional<Fingerprint> remote_fingerprint_;
    std::shared_ptr<PeerActivity> peer_activity_;
    QTimer peer_watch_;

    ConnectionState connection_state_ = ConnectionState::new_;
    IceGatheringState ice_gathering_state_ = IceGatheringState::new_;

    std::uint64_t next_promise_id_ = 0;
    std::map<std::uint64_t, PromiseOutcome> settled_promises_;
    ChangeNotifier changed_; // a promise settled, the gathering state changed or close()
};

} // namespace talvero::webrtc
