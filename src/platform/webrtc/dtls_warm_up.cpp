#include "platform/webrtc/dtls_warm_up.h"

#include "common/failure_boundary.h"
#include "platform/threads/thread_name.h"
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
    : thread_([this] {
        platform::set_current_thread_name("dtls-warm-up");
        at_failure_boundary("Making the DTLS certificate", make_certificate);
        finished_.store(true);
    })
{
}

} // namespace talvero::webrtc
