#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvero::webrtc {

// The DTLS certificate fingerprint that an SDP announces: the first
// "a=fingerprint:" line, as its hash name ("sha-256") and its value
// ("AB:CD:...").
struct Fingerprint {
    std::string hash;
    std::string value;
};

[[nodiscard]] std::optional<Fingerprint> announced_fingerprint(std::string_view sdp);

// Whether the certificate (PEM, as the DTLS transport reports the peer's)
// has the announced fingerprint. webrtcbin itself does not check it, so
// without this any certificate would be accepted. False for a hash this
// does not know (sha-1, sha-256, sha-384 and sha-512 are known).
[[nodiscard]] bool certificate_matches(std::string_view certificate_pem, const Fingerprint& fingerprint);

} // namespace talvero::webrtc
