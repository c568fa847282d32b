#include "platform/webrtc/dtls_warm_up.h"

#include "platform/webrtc/gst_handles.h"

#include <gst/gst.h>

#include <stdexcept>

namespace talvero::webrtc {

namespace {

// The element webrtcbin decrypts with: creating it makes the shared
// certificate and loads the SRTP plug-in, both otherwise paid by the first
// create-offer.
constexpr const char* dtls_element = "dtlssrtpdec";

void make_certificate()
{
    gst_init(nullptr, nullptr);
    if (!adopt_floating(gst_element_factory_make(dtls_element, nullptr))) {
        throw std::runtime_error("GStreamer has no DTLS-SRTP element");
    }
}

} // namespace

DtlsCertificateWarmUp::DtlsCertificateWarmUp()
    : thread_("dtls-warm-up", "Making the DTLS certificate", make_certificate)
{
}

} // namespace talvero::webrtc
