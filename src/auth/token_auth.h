#pragma once

#include <string>

namespace talvero::http {
struct Request;
}

namespace talvero::auth {

// Puts the id token into a request's "Authorization" header. Usable as the
// HTTP client's per-request authenticator; make one per request from the
// current token.
class TokenAuth {
public:
    explicit TokenAuth(std::string token, std::string auth_scheme = "Bearer");

    // Sets "Authorization" to the scheme, a blank and the token, replacing
    // any earlier value.
    void operator()(http::Request& request) const;

    std::string token;
    std::string auth_scheme;
};

} // namespace talvero::auth
