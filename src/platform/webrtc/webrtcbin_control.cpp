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

// What an element sends when its input ends: end-of-stream, or one last
// buffer while its output stays open.
enum class Leaving { end_of_stream, buffer };

// Sends end-of-stream into `entry` and waits (briefly) until `exit` has
// passed what the element sends at that end.

// The probe's data reaches GStreamer's streaming threads under the pad's
// lock, which ThreadSanitizer cannot see: the hand-over is marked here.
template <typename Data> Data* handed_over(Data* data) noexcept
{
    platform::handover_release(data);
    return data;
}

void end_stream_and_wait(GstPad* entry, GstPad* exit, Leaving leaving, std::chrono::milliseconds wait)
{
    struct Watch {
        Leaving leaving = Leaving::end_of_stream;
        std::atomic<bool> armed{false};
        std::promise<void> left;
        std::atomic<bool> settled{false};
    };
    using SharedWatch = std::shared_ptr<Watch>;
    const auto watch = std::make_shared<Watch>();
    watch->leaving = leaving;
    auto left = watch->left.get_future();
    const auto type
        = leaving == Leaving::buffer ? GST_PAD_PROBE_TYPE_BUFFER : GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM;
    const gulong probe = gst_pad_add_probe(
        exit, type,
        [](GstPad* /*pad*/, GstPadProbeInfo* info, gpointer data) {
            at_failure_boundary("The end-of-stream probe", [info, data] {
                platform::handover_acquire(data);
                Watch& seen = **static_cast<SharedWatch*>(data);
                const bool passed = seen.leaving == Leaving::buffer
                    ? seen.armed.load()
                    : GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS;
                if (passed && !seen.settled.exchange(true)) {
                    seen.left.set_value();
                }
            });
            return GST_PAD_PROBE_OK;
        },
        handed_over(new SharedWatch(watch)), // owned by the probe until its destroy notification
        [](gpointer data) {
            platform::handover_acquire(data);
            delete static_cast<SharedWatch*>(data);
        });
    watch->armed.store(true);
    gst_pad_send_event(entry, gst_event_new_eos());
    left.wait_for(wait);
    gst_pad_remove_probe(exit, probe);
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
        end_stream_and_wait(rtp_sink.get(), rtcp_source.get(), Leaving::end_of_stream, bye_wait);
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
        const GstPadHandle output(gst_element_get_static_pad(encoder, "src"));
        if (data_input && output) {
            end_stream_and_wait(data_input.get(), output.get(), Leaving::buffer, close_alert_wait);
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
