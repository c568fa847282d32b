#pragma once

#include "platform/webrtc/dtls_fingerprint.h"
#include "platform/webrtc/ice_servers.h"

#include <gst/gst.h>

namespace talvero::webrtc {

// Steps on a webrtcbin that go past its own properties.

// STUN and TURN servers and the transport policy, and the ICE agent's
// workarounds: every local address named (loopback included), UPnP off,
// short STUN time-outs. InvalidValueError for a TURN address it refuses.
void configure_ice(GstElement* webrtcbin, const IceServers& servers);

// Sends an RTCP BYE for the local track: rtpsession only sends one when
// end-of-stream reaches its send_rtp_sink, and then ends its RTCP with
// end-of-stream, which is waited for (briefly).
void send_rtcp_bye(GstElement* webrtcbin);

// Sends the DTLS close alert on every transport, so that the peer ends the
// session at once instead of when ICE gives up. dtlsenc sends it when its
// data input ends; the wait (brief) is for the ICE transport to have sent
// the alert, since a pipeline stopped while it is on its way drops it.
void send_dtls_close(GstElement* webrtcbin);

// Whether the peer's DTLS certificate, on the transport of the first
// transceiver, has the fingerprint that its description announced.
[[nodiscard]] bool remote_certificate_matches(GstElement* webrtcbin, const Fingerprint& fingerprint);

} // namespace talvero::webrtc
