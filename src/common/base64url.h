#pragma once

#include <string>
#include <string_view>

namespace talvero {

// base64url without padding (RFC 4648, section 5), the form of JSON Web
// Tokens and of PKCE verifiers and challenges.
[[nodiscard]] std::string to_base64url(std::string_view bytes);

} // namespace talvero
