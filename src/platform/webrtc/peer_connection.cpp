#include "platform/webrtc/peer_connection.h"

#include "common/exceptions.h"
#include "common/failure_boundary.h"
#include "platform/tasks/handover.h"
#include "platform/webrtc/media_branches.h"
#include "platform/webrtc/remote_sdp.h"
#include "platform/webrtc/webrtcbin_control.h"

#include <array>
#include <random>
#include <utility>

namespace talvero::webrtc {

namespace {

std::uint32_t random_ssrc()
{
    std::random_device source;
    std::uniform_int_distribution<std::uint32_t> distribution(1);
    return distribution(source);
}

GstWebRTCRTPTransceiverDirection to_gst(TransceiverDirection direction)
{
    switch (direction) {
    case TransceiverDirection::sendrecv: return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV;
    case TransceiverDirection::sendonly: return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY;
    case TransceiverDirection::recvonly: return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY;
    }
    return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV;
}

GstWebRTCSDPType sdp_type_from_text(const std::string& type)
{
    constexpr std::array types{std::pair{"offer", GST_WEBRTC_SDP_TYPE_OFFER},
        std::pair{"pranswer", GST_WEBRTC_SDP_TYPE_PRANSWER}, std::pair{"answer", GST_WEBRTC_SDP_TYPE_ANSWER},
        std::pair{"rollback", GST_WEBRTC_SDP_TYPE_ROLLBACK}};
    for (const auto& [name, value] : types) {
        if (type == name) {
            return value;
        }
    }
    throw InvalidValueError("Unknown session description type: " + type);
}

SessionDescription to_session_description(const GstWebRTCSessionDescription& description)
{
    const GCharHandle text(gst_sdp_message_as_text(description.sdp));
    return SessionDescription{gst_webrtc_sdp_type_to_string(description.type), text.get()};
}

template <typename Enum> Enum enum_property(GstElement* element, const char* name)
{
    gint value = 0;
    g_object_get(element, name, &value, nullptr);
    return static_cast<Enum>(value);
}

struct PendingPromise {
    std::shared_ptr<EventRelay<PeerConnection>> relay;
    std::uint64_t id;
};

void delete_pending_promise(gpointer data) noexcept
{
    delete static_cast<PendingPromise*>(data);
}

constexpr std::chrono::milliseconds peer_watch_interval{250};

// What GStreamer's threads are given to mark the peer as heard: an RTCP
// packet received, or an RTP packet of the remote stream. GLib hands it over
// under locks that ThreadSanitizer cannot see, so the hand-over is marked.
struct ActivityListener {
    std::shared_ptr<PeerActivity> activity;
};

gpointer new_listener(ActivityListener listener)
{
    auto* copy = new ActivityListener(std::move(listener));
    platform::handover_release(copy);
    return copy;
}

ActivityListener& listener_of(gpointer data) noexcept
{
    platform::handover_acquire(data);
    return *static_cast<ActivityListener*>(data);
}

void delete_listener(gpointer data) noexcept
{
    platform::handover_acquire(data);
    delete static_cast<ActivityListener*>(data);
}

GstPadProbeReturn mark_peer_heard(GstPad* /*pad*/, GstPadProbeInfo* /*info*/, gpointer data) noexcept
{
    listener_of(data).activity->heard();
    return GST_PAD_PROBE_OK;
}

void on_receiving_rtcp(GObject* /*session*/, GstBuffer* /*packet*/, gpointer data) noexcept
{
    listener_of(data).activity->heard();
}

void watch_remote_pad(GstElement* /*webrtcbin*/, GstPad* pad, gpointer data)
{
    if (GST_PAD_DIRECTION(pad) == GST_PAD_SRC) {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &mark_peer_heard, new_listener(listener_of(data)),
            &delete_listener);
    }
}

void connect_listener(
    gpointer instance, const char* signal, GCallback handler, const ActivityListener& listener)
{
    g_signal_connect_data(
        instance, signal, handler, new_listener(listener),
        [](gpointer data, GClosure* /*closure*/) { delete_listener(data); }, G_CONNECT_DEFAULT);
}

} // namespace

PeerConnection::PeerConnection(PeerConnectionOptions options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , send_ssrc_(random_ssrc())
    , relay_(std::make_shared<EventRelay<PeerConnection>>(this))
    , remote_track_(new RemoteAudioTrack(this))
    , peer_activity_(std::make_shared<PeerActivity>())
{
    gst_init(nullptr, nullptr);
    pipeline_ = adopt_floating(gst_pipeline_new(nullptr));
    GstElement* webrtcbin = gst_element_factory_make("webrtcbin", nullptr);
    if (webrtcbin == nullptr) {
        throw PeerConnectionError("GStreamer's webrtcbin is not installed");
    }
    webrtcbin_ = share_object(webrtcbin);
    gst_bin_add(GST_BIN(pipeline_.get()), webrtcbin);
    g_object_set(webrtcbin, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, "latency",
        static_cast<guint>(options_.jitter_buffer_latency.count()), nullptr);
    configure_ice(webrtcbin, options_.ice_servers);
    connect_signals();
    peer_watch_.setInterval(peer_watch_interval);
    connect(&peer_watch_, &QTimer::timeout, this, [this] { watch_peer_activity(); });
    if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        throw PeerConnectionError("The WebRTC pipeline does not start");
    }
}

PeerConnection::~PeerConnection()
{
    close();
    relay_->detach();
    const GstObjectHandle<GstBus> bus(gst_element_get_bus(pipeline_.get()));
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
}

void PeerConnection::connect_signals()
{
    const auto connect = [this](gpointer instance, const char* signal, GCallback handler) {
        g_signal_connect_data(
            instance, signal, handler, new_relay_reference(relay_),
            [](gpointer data, GClosure* /*closure*/) { release_relay_reference<PeerConnection>(data); },
            G_CONNECT_DEFAULT);
    };
    for (const char* property : {"notify::connection-state", "notify::ice-connection-state",
             "notify::ice-gathering-state", "notify::signaling-state"}) {
        connect(webrtcbin_.get(), property, G_CALLBACK(&PeerConnection::on_property_notify));
    }
    connect(webrtcbin_.get(), "pad-added", G_CALLBACK(&PeerConnection::on_pad_added));

    const GstElementHandle rtpbin(gst_bin_get_by_name(GST_BIN(webrtcbin_.get()), "rtpbin"));
    if (rtpbin) {
        connect(rtpbin.get(), "on-bye-ssrc", G_CALLBACK(&PeerConnection::on_ssrc_bye));
        connect(rtpbin.get(), "on-timeout", G_CALLBACK(&PeerConnection::on_ssrc_timeout));
    }
    connect_listener(
        webrtcbin_.get(), "pad-added", G_CALLBACK(&watch_remote_pad), ActivityListener{peer_activity_});

    const GstObjectHandle<GstBus> bus(gst_element_get_bus(pipeline_.get()));
    gst_bus_set_sync_handler(bus.get(), &PeerConnection::on_bus_message, new_relay_reference(relay_),
        &release_relay_reference<PeerConnection>);
}

void PeerConnection::add_audio_transceiver(TransceiverDirection direction)
{
    if (sender_) {
        throw PeerConnectionError("The peer connection has its audio transceiver already");
    }
    auto branch = make_send_branch(options_.send_sample_rate_hz, send_ssrc_);
    gst_bin_add(GST_BIN(pipeline_.get()), branch.bin.get());
    const GstPadHandle sink(gst_element_request_pad_simple(webrtcbin_.get(), "sink_%u"));
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_object_get(sink.get(), "transceiver", &transceiver, nullptr);
    const GstObjectHandle<GstWebRTCRTPTransceiver> transceiver_owner(transceiver);
    const auto preferences = opus_codec_preferences(send_ssrc_);
    g_object_set(
        transceiver, "direction", to_gst(direction), "codec-preferences", preferences.get(), nullptr);

    const GstPadHandle source(gst_element_get_static_pad(branch.bin.get(), "src"));
    if (gst_pad_link(source.get(), sink.get()) != GST_PAD_LINK_OK) {
        throw PeerConnectionError("Cannot link the send branch");
    }
    gst_element_sync_state_with_parent(branch.bin.get());
    sender_ = std::make_shared<AudioSender>(std::move(branch.appsrc), options_.send_sample_rate_hz);
}

QCoro::Task<SessionDescription> PeerConnection::create_offer()
{
    const auto reply = co_await run_promised("create-offer", nullptr);
    GstWebRTCSessionDescription* offer = nullptr;
    if (!reply
        || !gst_structure_get(reply.get(), "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr)) {
        throw PeerConnectionError("The offer was not created");
    }
    const SessionDescriptionHandle offer_owner(offer);
    co_return to_session_description(*offer);
}

QCoro::Task<> PeerConnection::set_local_description(const SessionDescription& description)
{
    GstSDPMessage* message = nullptr;
    if (gst_sdp_message_new_from_text(description.sdp.c_str(), &message) != GST_SDP_OK) {
        throw InvalidValueError("The local description is no SDP");
    }
    const SessionDescriptionHandle local(
        gst_webrtc_session_description_new(sdp_type_from_text(description.type), message));
    co_await run_promised("set-local-description", local.get());
    while (ice_gathering_state_ != IceGatheringState::complete) {
        if (closed_) {
            throw PeerConnectionError("The peer connection was closed");
        }
        co_await changed_.wait();
    }
}

QCoro::Task<> PeerConnection::set_remote_description(const SessionDescription& description)
{
    const auto type = sdp_type_from_text(description.type);
    auto message = parse_remote_sdp(description.sdp);
    remove_duplicate_candidates(*message);
    remote_fingerprint_ = announced_fingerprint(description.sdp);
    const bool audio_arrives = sends_audio(*message);
    const SessionDescriptionHandle remote(gst_webrtc_session_description_new(type, message.release()));
    co_await run_promised("set-remote-description", remote.get());
    if (audio_arrives) {
        announce_remote_track();
    }
}

std::optional<SessionDescription> PeerConnection::local_description() const
{
    GstWebRTCSessionDescription* description = nullptr;
    g_object_get(webrtcbin_.get(), "local-description", &description, nullptr);
    if (description == nullptr) {
        return std::nullopt;
    }
    const SessionDescriptionHandle owner(description);
    return to_session_description(*description);
}

void PeerConnection::close()
{
    if (closed_) {
        return;
    }
    closed_ = true;
    peer_watch_.stop();
    if (sender_) {
        sender_->end_of_stream();
    }
    if (connection_state_ == ConnectionState::connected) {
        send_rtcp_bye(webrtcbin_.get());
        send_dtls_close(webrtcbin_.get());
    }
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    remote_track_->end(TrackEndReason::closed_locally);
    connection_state_ = ConnectionState::closed;
    Q_EMIT connection_state_changed(connection_state_);
    changed_.notify_all(); // pending operations fail now
}

void PeerConnection::report_error(const QString& message)
{
    Q_EMIT error(message);
}

QCoro::Task<std::shared_ptr<GstStructure>> PeerConnection::run_promised(
    const char* action, GstWebRTCSessionDescription* description)
{
    if (closed_) {
        throw PeerConnectionError("The peer connection was closed");
    }
    const auto id = next_promise_id_++;
    const GstPromiseHandle promise(gst_promise_new_with_change_func(&PeerConnection::on_promise_changed,
        new PendingPromise{relay_, id}, // owned by the promise until delete_pending_promise
        &delete_pending_promise));
    if (description != nullptr) {
        g_signal_emit_by_name(webrtcbin_.get(), action, description, promise.get());
    } else {
        g_signal_emit_by_name(webrtcbin_.get(), action, static_cast<GstStructure*>(nullptr), promise.get());
    }
    while (!settled_promises_.contains(id)) {
        if (closed_) {
            throw PeerConnectionError("The peer connection was closed");
        }
        co_await changed_.wait();
    }
    auto outcome = std::move(settled_promises_.extract(id).mapped());
    if (outcome.failure) {
        throw PeerConnectionError(*outcome.failure);
    }
    co_return outcome.reply;
}

void PeerConnection::settle_promise(std::uint64_t id, PromiseOutcome outcome)
{
    settled_promises_.insert_or_assign(id, std::move(outcome));
    changed_.notify_all();
}

void PeerConnection::on_promise_changed(GstPromise* promise, gpointer data)
{
    at_failure_boundary("The WebRTC promise handler", [promise, data] {
        const auto& pending = *static_cast<PendingPromise*>(data);
        PromiseOutcome outcome;
        if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
            outcome.failure = "The WebRTC operation was interrupted";
        } else if (const GstStructure* reply = gst_promise_get_reply(promise); reply != nullptr) {
            GError* raw_error = nullptr;
            const bool failed = gst_structure_get(reply, "error", G_TYPE_ERROR, &raw_error, nullptr) != 0;
            if (const GErrorHandle error(raw_error); failed && error) {
                outcome.failure = error->message;
            } else {
                outcome.reply = std::shared_ptr<GstStructure>(gst_structure_copy(reply), &gst_structure_free);
            }
        }
        pending.relay->post([id = pending.id, outcome](
                                PeerConnection& connection) { connection.settle_promise(id, outcome); });
    });
}

void PeerConnection::on_property_notify(GstElement* webrtcbin, GParamSpec* property, gpointer data)
{
    at_failure_boundary("The WebRTC state handler", [webrtcbin, property, data] {
        const std::string_view name = g_param_spec_get_name(property);
        const auto& relay = relay_of<PeerConnection>(data);
        if (name == "connection-state") {
            const auto state = enum_property<ConnectionState>(webrtcbin, "connection-state");
            relay->post([state](PeerConnection& connection) { connection.on_connection_state(state); });
        } else if (name == "ice-connection-state") {
            const auto state = enum_property<IceConnectionState>(webrtcbin, "ice-connection-state");
            relay->post([state](PeerConnection& connection) {
                Q_EMIT connection.ice_connection_state_changed(state);
            });
        } else if (name == "ice-gathering-state") {
            const auto state = enum_property<IceGatheringState>(webrtcbin, "ice-gathering-state");
            relay->post([state](PeerConnection& connection) {
                connection.ice_gathering_state_ = state;
                Q_EMIT connection.ice_gathering_state_changed(state);
                connection.changed_.notify_all();
            });
        } else if (name == "signaling-state") {
            const auto state = enum_property<SignalingState>(webrtcbin, "signaling-state");
            relay->post(
                [state](PeerConnection& connection) { Q_EMIT connection.signaling_state_changed(state); });
        }
    });
}

void PeerConnection::on_connection_state(ConnectionState state)
{
    if (closed_ || connection_state_ == ConnectionState::failed) {
        return;
    }
    if (state == ConnectionState::connected
        && !(remote_fingerprint_ && remote_certificate_matches(webrtcbin_.get(), *remote_fingerprint_))) {
        fail(QStringLiteral("The peer's DTLS certificate does not match its fingerprint"));
        return;
    }
    connection_state_ = state;
    if (state == ConnectionState::connected) {
        if (sender_) {
            sender_->open();
        }
        watch_incoming_rtcp();
        peer_activity_->heard();
        peer_watch_.start();
    }
    Q_EMIT connection_state_changed(state);
    if (state == ConnectionState::failed) {
        remote_track_->end(TrackEndReason::connection_failed);
    }
}

// A connection that cannot be used: reported as "failed", with the reason as
// an error, and its media stopped.
void PeerConnection::fail(const QString& reason)
{
    peer_watch_.stop();
    connection_state_ = ConnectionState::failed;
    report_error(reason);
    Q_EMIT connection_state_changed(connection_state_);
    remote_track_->end(TrackEndReason::connection_failed);
    if (sender_) {
        sender_->end_of_stream();
    }
}

// The remote peer's media arrives: the receive branch is linked here, on
// GStreamer's thread. The track was announced with the remote description.
void PeerConnection::on_pad_added(GstElement* webrtcbin, GstPad* pad, gpointer data)
{
    at_failure_boundary("The WebRTC media handler", [webrtcbin, pad, data] {
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
            return;
        }
        const auto relay = relay_of<PeerConnection>(data);
        // The remote stream's own source: rtpbin also times out and says BYE for
        // internal sources of ours, which must not end the remote track.
        if (const GstCapsHandle caps(gst_pad_get_current_caps(pad)); caps) {
            guint ssrc = 0;
            if (gst_structure_get_uint(gst_caps_get_structure(caps.get(), 0), "ssrc", &ssrc) != 0) {
                relay->post([ssrc](PeerConnection& connection) { connection.remote_ssrc_ = ssrc; });
            }
        }
        try {
            auto branch
                = make_receive_branch(ReceiveHandlers{[relay](const AudioFrame& frame) {
                                                          relay->post([frame](PeerConnection& connection) {
                                                              connection.remote_track_->deliver(frame);
                                                          });
                                                      },
                    [relay] {
                        relay->post([](PeerConnection& connection) {
                            connection.remote_track_->end(TrackEndReason::closed_locally);
                        });
                    }});
            const GstObjectHandle<GstObject> pipeline(gst_element_get_parent(webrtcbin));
            gst_bin_add(GST_BIN(pipeline.get()), branch.get());
            gst_element_sync_state_with_parent(branch.get());
            const GstPadHandle sink(gst_element_get_static_pad(branch.get(), "sink"));
            if (gst_pad_link(pad, sink.get()) != GST_PAD_LINK_OK) {
                throw PeerConnectionError("Cannot link the receive branch");
            }
        } catch (const std::exception& failure) {
            relay->post([message = QString::fromStdString(failure.what())](
                            PeerConnection& connection) { connection.report_error(message); });
        }
    });
}

// The RTP session exists once the descriptions are set.
void PeerConnection::watch_incoming_rtcp()
{
    const GstElementHandle rtpbin(gst_bin_get_by_name(GST_BIN(webrtcbin_.get()), "rtpbin"));
    GObject* raw_session = nullptr;
    if (rtpbin) {
        g_signal_emit_by_name(rtpbin.get(), "get-internal-session", 0U, &raw_session);
    }
    if (const GObjectHandle session(raw_session); session) {
        connect_listener(session.get(), "on-receiving-rtcp", G_CALLBACK(&on_receiving_rtcp),
            ActivityListener{peer_activity_});
    }
}

void PeerConnection::watch_peer_activity()
{
    const auto silence = std::chrono::duration_cast<std::chrono::milliseconds>(peer_activity_->silent_for());
    if (silence >= options_.peer_silence_limit) {
        fail(QStringLiteral("Nothing heard from the peer for %1 ms").arg(silence.count()));
    }
}

void PeerConnection::announce_remote_track()
{
    if (closed_ || remote_track_announced_) {
        return;
    }
    remote_track_announced_ = true;
    Q_EMIT track(remote_track_);
}

void PeerConnection::on_ssrc_bye(GstElement* /*rtpbin*/, guint /*session*/, guint ssrc, gpointer data)
{
    at_failure_boundary("The RTCP BYE handler", [ssrc, data] {
        relay_of<PeerConnection>(data)->post([ssrc](PeerConnection& connection) {
            if (connection.remote_ssrc_ == ssrc) {
                connection.remote_track_->end(TrackEndReason::bye_from_peer);
            }
        });
    });
}

void PeerConnection::on_ssrc_timeout(GstElement* /*rtpbin*/, guint /*session*/, guint ssrc, gpointer data)
{
    at_failure_boundary("The RTCP time-out handler", [ssrc, data] {
        relay_of<PeerConnection>(data)->post([ssrc](PeerConnection& connection) {
            if (connection.remote_ssrc_ == ssrc && connection.remote_track_announced_) {
                connection.remote_track_->end(TrackEndReason::timed_out);
            }
        });
    });
}

GstBusSyncReply PeerConnection::on_bus_message(GstBus* /*bus*/, GstMessage* message, gpointer data)
{
    const GstMessageHandle dropped(message); // a handler that drops a message releases it
    at_failure_boundary("The WebRTC bus handler", [message, data] {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* raw_error = nullptr;
            gst_message_parse_error(message, &raw_error, nullptr);
            const GErrorHandle error(raw_error);
            const auto text = QString::fromUtf8(error ? error->message : "GStreamer error");
            relay_of<PeerConnection>(data)->post(
                [text](PeerConnection& connection) { connection.report_error(text); });
        }
    });
    return GST_BUS_DROP;
}

} // namespace talvero::webrtc
