#include "platform/webrtc/dtls_fingerprint.h"

#include "platform/webrtc/gst_handles.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <sstream>

namespace talvero::webrtc {

namespace {

constexpr std::string_view fingerprint_prefix = "a=fingerprint:";
constexpr std::string_view pem_begin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view pem_end = "-----END CERTIFICATE-----";

std::string lower(std::string text)
{
    std::ranges::transform(text, text.begin(),
        [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return text;
}

std::optional<GChecksumType> checksum_for(const std::string& hash)
{
    constexpr std::array hashes{std::pair{"sha-1", G_CHECKSUM_SHA1}, std::pair{"sha-256", G_CHECKSUM_SHA256},
        std::pair{"sha-384", G_CHECKSUM_SHA384}, std::pair{"sha-512", G_CHECKSUM_SHA512}};
    for (const auto& [name, type] : hashes) {
        if (lower(hash) == name) {
            return type;
        }
    }
    return std::nullopt;
}

// "ab:cd:..." for the digest's hex text "abcd...".
std::string with_colons(std::string_view hex)
{
    std::string result;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        if (!result.empty()) {
            result += ':';
        }
        result += hex.substr(i, 2);
    }
    return result;
}

} // namespace

std::optional<Fingerprint> announced_fingerprint(std::string_view sdp)
{
    const auto at = sdp.find(fingerprint_prefix);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const auto line_end = sdp.find_first_of("\r\n", at);
    std::istringstream fields{std::string(sdp.substr(at + fingerprint_prefix.size(),
        line_end == std::string_view::npos ? std::string_view::npos
                                           : line_end - at - fingerprint_prefix.size()))};
    Fingerprint fingerprint;
    if (!(fields >> fingerprint.hash >> fingerprint.value)) {
        return std::nullopt;
    }
    return fingerprint;
}

bool certificate_matches(std::string_view certificate_pem, const Fingerprint& fingerprint)
{
    const auto checksum = checksum_for(fingerprint.hash);
    const auto begin = certificate_pem.find(pem_begin);
    const auto end = certificate_pem.find(pem_end);
    if (!checksum || begin == std::string_view::npos || end == std::string_view::npos || end < begin) {
        return false;
    }
    const std::string base64(
        certificate_pem.substr(begin + pem_begin.size(), end - begin - pem_begin.size()));
    gsize der_length = 0;
    const CHandle<guchar, &g_free> der(g_base64_decode(base64.c_str(), &der_length));
    if (der_length == 0) {
        return false;
    }
    const GCharHandle digest(g_compute_checksum_for_data(*checksum, der.get(), der_length));
    return with_colons(digest.get()) == lower(fingerprint.value);
}

} // namespace talvero::webrtc
