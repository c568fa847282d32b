#pragma once

#include "platform/threads/warm_up_thread.h"

namespace talvero::webrtc {

// Makes the process's DTLS certificate ahead of the first peer connection.
// GStreamer's DTLS elements share one generated certificate per process,
// made when the first of them is created: a few hundred milliseconds of the
// first session's set-up otherwise. The work runs on a thread of its own, so
// the constructing thread never waits for it; a peer connection created
// meanwhile waits for that same certificate instead of making another.
class DtlsCertificateWarmUp {
public:
    DtlsCertificateWarmUp();
    // Waits for the warm-up when it is still running.
    ~DtlsCertificateWarmUp() = default;
    DtlsCertificateWarmUp(const DtlsCertificateWarmUp&) = delete;
    DtlsCertificateWarmUp& operator=(const DtlsCertificateWarmUp&) = delete;
    DtlsCertificateWarmUp(DtlsCertificateWarmUp&&) = delete;
    DtlsCertificateWarmUp& operator=(DtlsCertificateWarmUp&&) = delete;

    // True once the certificate exists (or making it failed, which the error
    // output shows; the first peer connection then tries again).
    [[nodiscard]] bool finished() const noexcept { return thread_.finished(); }

private:
    platform::WarmUpThread thread_;
};

} // namespace talvero::webrtc
