#include "platform/webrtc/webrtcbin_control.h"

#include "common/exceptions.h"
#include "common/failure_boundary.h"
#include "platform/webrtc/gst_handles.h"
#include "platform/webrtc/local_addresses.h"

#include <chrono>
#include <future>
#include <memory>

namespace talvero::webrtc {

namespace {

// How long libnice waits for a STUN or TURN reply before it retries, and how
// often: a dead server then costs 0.3 s of gathering instead of seconds.
constexpr guint stun_initial_timeout_ms = 200;
constexpr guint stun_max_retransmissions = 2;
// How long close() waits for the RTCP BYE to leave.
constexpr auto bye_wait = std::chrono::milliseconds(200);

} // namespace

void configure_ice(GstElement* webrtcbin, const IceServers& servers)
{
    if (servers.stun_url) {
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
            "stun-max-retransmissions", stun_max_retransmissions, nullptr);
    }
}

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
    if (!rtp_sink || !rtcp_source) {
        return;
    }
    using ByeSent = std::shared_ptr<std::promise<void>>;
    const auto bye_sent = std::make_shared<std::promise<void>>();
    auto bye_future = bye_sent->get_future();
    const gulong probe = gst_pad_add_probe(
        rtcp_source.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
        [](GstPad* /*pad*/, GstPadProbeInfo* info, gpointer data) {
            at_failure_boundary("The RTCP BYE probe", [info, data] {
                if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
                    try {
                        (*static_cast<ByeSent*>(data))->set_value();
                    } catch (const std::future_error&) { // a second end-of-stream
                    }
                }
            });
            return GST_PAD_PROBE_OK;
        },
        new ByeSent(bye_sent), // owned by the probe until its destroy notification
        [](gpointer data) { delete static_cast<ByeSent*>(data); });
    gst_pad_send_event(rtp_sink.get(), gst_event_new_eos());
    bye_future.wait_for(bye_wait);
    gst_pad_remove_probe(rtcp_source.get(), probe);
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
