#pragma once

namespace talvero::webrtc {

// Loads the GStreamer plug-ins that the first peer connection and its media
// branches would load while they are built, on the calling thread. A missing
// plug-in is left for the peer connection to report.
void load_peer_connection_plugins();

} // namespace talvero::webrtc
