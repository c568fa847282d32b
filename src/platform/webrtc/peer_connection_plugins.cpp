#include "platform/webrtc/peer_connection_plugins.h"

#include "platform/webrtc/gst_handles.h"

#include <gst/gst.h>

#include <array>

namespace talvero::webrtc {

namespace {

// One element of each plug-in: webrtcbin and its transport (ICE, DTLS,
// SRTP, the RTP session), and the elements of the send and receive branches.
constexpr std::array plugin_elements{"webrtcbin", "nicesrc", "dtlssrtpenc", "srtpenc", "rtpbin", "rtpopuspay",
    "opusenc", "appsrc", "audioconvert", "audioresample", "capsfilter", "audiobuffersplit"};

} // namespace

void load_peer_connection_plugins()
{
    gst_init(nullptr, nullptr);
    for (const char* element : plugin_elements) {
        const GstObjectHandle<GstPluginFeature> feature(
            gst_registry_lookup_feature(gst_registry_get(), element));
        if (feature) {
            const GstObjectHandle<GstPluginFeature> loaded(gst_plugin_feature_load(feature.get()));
        }
    }
}

} // namespace talvero::webrtc
