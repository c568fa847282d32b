#include "platform/webrtc/webrtcbin_control.h"

#include "common/exceptions.h"
#include "common/failure_boundary.h"
#include "platform/tasks/handover.h"
#include "platform/webrtc/gst_handles.h"
#include "platform/webrtc/local_addresses.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace talvero::webrtc {

namespace {

// How long libnice waits for a STUN or TURN reply before it retries, and how
// often: three tries within about 0.3 s. A dead server (or one whose replies
// libnice drops) then costs 0.3 s of gathering instead of seconds.
constexpr guint stun_initial_timeout_ms = 100;
constexpr guint stun_max_retransmissions = 2;
// The gap between two STUN transactions of the agent (gathering and checks).
// One stream of one component has a handful of candidates, so the smallest
// pacing ICE allows, 5 ms, loads no network; libnice's 20 ms made gathering
// and checks about 140 ms longer.
constexpr guint stun_pacing_ms = 5;
// How long close() waits for the RTCP BYE and the DTLS close alert to leave.
constexpr auto bye_wait = std::chrono::milliseconds(200);
constexpr auto close_alert_wait = std::chrono::milliseconds(200);

} // namespace

void configure_ice(GstElement* webrtcbin, const IceServers& servers)
{
    if (servers.stun_url && !stun_is_the_turn_server(servers)) {
        g_object_set(webrtcbin, "stun-server", stun_server_url(*servers.stun_url).c_str(), nullptr);
    }
    if (servers.turn) {
        gboolean added = FALSE;
        g_signal_emit_by_name(webrtcbin, "add-turn-server", turn_server_url(*servers.turn).c_str(), &added);
        if (added == FALSE) {
            throw InvalidValueError("The TURN server address is not valid");
        }
    }
    if (servers.policy == IceTransportPolicy::relay_only) {
        g_object_set(webrtcbin, "ice-transport-policy", GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY, nullptr);
    }

    GstWebRTCICE* ice = nullptr;
    g_object_get(webrtcbin, "ice-agent", &ice, nullptr);
    const GstObjectHandle<GstWebRTCICE> ice_owner(ice);
    // Naming the addresses stops libnice's own discovery, which skips the
    // loopback interface: name them all, loopback included.
    for (const auto& address : local_ice_addresses()) {
        gboolean added = FALSE;
        g_signal_emit_by_name(ice, "add-local-ip-address", address.c_str(), &added);
    }
    GObject* agent = nullptr;
    g_object_get(ice, "agent", &agent, nullptr);
    if (agent != nullptr) {
        const GObjectHandle agent_owner(agent);
        g_object_set(agent, "upnp", FALSE, "stun-initial-timeout", stun_initial_timeout_ms,
            "stun-max-retransmissions", stun_max_retransmissions, "stun-pacing-timer", stun_pacing_ms,
            nullptr);
    }
}

namespace {

// A wait of close() for something to pass a pad of a streaming thread.
struct Watch {
    std::promise<void> passed;
    std::atomic<bool> settled{false};
    std::atomic<bool> alert_seen{false};

    void settle()
    {
        if (!settled.exchange(true)) {
            passed.set_value();
        }
    }
};
using SharedWatch = std::shared_ptr<Watch>;

// The probe's data reaches GStreamer's streaming threads under the pad's
// lock, which ThreadSanitizer cannot see: the hand-over is marked here.
SharedWatch& watch_of(gpointer data) noexcept
{
    platform::handover_acquire(data);
    return *static_cast<SharedWatch*>(data);
}

gulong add_watch_probe(
    GstPad* pad, GstPadProbeType type, GstPadProbeCallback callback, const SharedWatch& watch)
{
    auto* data = new SharedWatch(watch); // owned by the probe until its destroy notification
    platform::handover_release(data);
    return gst_pad_add_probe(pad, type, callback, data, [](gpointer owned) {
        platform::handover_acquire(owned);
        delete static_cast<SharedWatch*>(owned);
    });
}

GstPadProbeReturn on_end_of_stream(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer data)
{
    at_failure_boundary("The end-of-stream probe", [info, data] {
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
            watch_of(data)->settle();
        }
    });
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn on_idle(GstPad* /*pad*/, GstPadProbeInfo* /*info*/, gpointer data)
{
    at_failure_boundary("The idle probe", [data] { watch_of(data)->settle(); });
    return GST_PAD_PROBE_REMOVE;
}

// Whether a buffer holds a DTLS alert record: its first byte is the record's
// content type, 21 (RFC 6347), which stays readable when the alert itself is
// encrypted. Nothing else the transport carries starts so (RFC 7983).
bool is_dtls_alert(GstBuffer* buffer)
{
    constexpr guint8 alert_content_type = 21;
    guint8 first = 0;
    return gst_buffer_extract(buffer, 0, &first, 1) == 1 && first == alert_content_type;
}

// Runs on the ICE sink's input while the pushing thread holds it; the alert
// has gone to the network once the pad that pushed it is idle again.
GstPadProbeReturn on_ice_input(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    at_failure_boundary("The close alert probe", [pad, info, data] {
        const SharedWatch& watch = watch_of(data);
        if (!is_dtls_alert(GST_PAD_PROBE_INFO_BUFFER(info)) || watch->alert_seen.exchange(true)) {
            return;
        }
        const GstPadHandle pusher(gst_pad_get_peer(pad));
        if (pusher) {
            add_watch_probe(pusher.get(), GST_PAD_PROBE_TYPE_IDLE, &on_idle, watch);
        } else {
            watch->settle();
        }
    });
    return GST_PAD_PROBE_OK;
}

// The input of the ICE sink that an encoder's records go to: the nicesink of
// the same transport bin.
GstPadHandle ice_input_of(GstElement* encoder)
{
    for (GstObjectHandle<GstObject> parent(gst_object_get_parent(GST_OBJECT(encoder))); parent;
         parent.reset(gst_object_get_parent(parent.get()))) {
        if (!GST_IS_BIN(parent.get())) {
            continue;
        }
        const GstIteratorHandle sinks(
            gst_bin_iterate_all_by_element_factory_name(GST_BIN(parent.get()), "nicesink"));
        GValue item = G_VALUE_INIT;
        GstPadHandle input;
        if (gst_iterator_next(sinks.get(), &item) == GST_ITERATOR_OK) {
            input.reset(
                gst_element_get_static_pad(static_cast<GstElement*>(g_value_get_object(&item)), "sink"));
        }
        g_value_unset(&item);
        if (input) {
            return input;
        }
    }
    return {};
}

// Sends end-of-stream into `entry` and waits (at most `wait`) until
// `callback`, probing `watched`, settles the watch.
void end_stream_and_wait(GstPad* entry, GstPad* watched, GstPadProbeType type, GstPadProbeCallback callback,
    std::chrono::milliseconds wait)
{
    const auto watch = std::make_shared<Watch>();
    auto settled = watch->passed.get_future();
    const gulong probe = add_watch_probe(watched, type, callback, watch);
    gst_pad_send_event(entry, gst_event_new_eos());
    settled.wait_for(wait);
    gst_pad_remove_probe(watched, probe);
}

} // namespace

void send_rtcp_bye(GstElement* webrtcbin)
{
    const GstElementHandle rtpbin(gst_bin_get_by_name(GST_BIN(webrtcbin), "rtpbin"));
    if (!rtpbin) {
        return;
    }
    GstElement* session = nullptr;
    g_signal_emit_by_name(rtpbin.get(), "get-session", 0U, &session);
    if (session == nullptr) {
        return;
    }
    const GstElementHandle session_owner(session);
    const GstPadHandle rtp_sink(gst_element_get_static_pad(session, "send_rtp_sink"));
    const GstPadHandle rtcp_source(gst_element_get_static_pad(session, "send_rtcp_src"));
    if (rtp_sink && rtcp_source) {
        end_stream_and_wait(rtp_sink.get(), rtcp_source.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
            &on_end_of_stream, bye_wait);
    }
}

void send_dtls_close(GstElement* webrtcbin)
{
    // webrtcbin offers no call for it, but dtlsenc sends the alert when its
    // data input ends: every transport gets end-of-stream there.
    const GstIteratorHandle encoders(
        gst_bin_iterate_all_by_element_factory_name(GST_BIN(webrtcbin), "dtlsenc"));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(encoders.get(), &item) == GST_ITERATOR_OK) {
        auto* encoder = static_cast<GstElement*>(g_value_get_object(&item));
        GstPadHandle data_input(gst_element_get_static_pad(encoder, "sink"));
        if (!data_input) {
            data_input.reset(gst_element_request_pad_simple(encoder, "sink"));
        }
        const GstPadHandle ice_input = ice_input_of(encoder);
        if (data_input && ice_input) {
            end_stream_and_wait(data_input.get(), ice_input.get(), GST_PAD_PROBE_TYPE_BUFFER, &on_ice_input,
                close_alert_wait);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
}

bool remote_certificate_matches(GstElement* webrtcbin, const Fingerprint& fingerprint)
{
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_signal_emit_by_name(webrtcbin, "get-transceiver", 0, &transceiver);
    if (transceiver == nullptr) {
        return false;
    }
    const GstObjectHandle<GstWebRTCRTPTransceiver> transceiver_owner(transceiver);
    GstWebRTCRTPSender* sender = nullptr;
    g_object_get(transceiver, "sender", &sender, nullptr);
    const GstObjectHandle<GstWebRTCRTPSender> sender_owner(sender);
    GstWebRTCDTLSTransport* transport = nullptr;
    if (sender != nullptr) {
        g_object_get(sender, "transport", &transport, nullptr);
    }
    const GstObjectHandle<GstWebRTCDTLSTransport> transport_owner(transport);
    gchar* certificate = nullptr;
    if (transport != nullptr) {
        g_object_get(transport, "remote-certificate", &certificate, nullptr);
    }
    const GCharHandle certificate_owner(certificate);
    return certificate != nullptr && certificate_matches(certificate, fingerprint);
}

} // namespace talvero::webrtc
