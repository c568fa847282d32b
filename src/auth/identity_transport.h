#pragma once

#include "platform/http/request.h"

#include <functional>
#include <string>

namespace talvero::http {
class Session;
}

namespace talvero::auth {

// Where the identity service answers. The build names the bases; tests point
// them at stand-ins.
struct IdentityEndpoints {
    std::string relying_party; // operations are appended: ".../relyingparty/verifyPassword"
    std::string secure_token; // the token exchange, ".../v1/token"
    std::string accounts_update; // ".../v1/accounts:update"

    [[nodiscard]] static IdentityEndpoints of_build();
    // The three paths of the service under one base URL.
    [[nodiscard]] static IdentityEndpoints under(const std::string& base);
};

// What every identity-service request goes through: the program's HTTP
// session, the endpoints and the time-outs. The time-outs are bounded so that
// an unresponsive service cannot hold the GUI thread forever.
struct IdentityTransport {
    std::reference_wrapper<http::Session> session;
    IdentityEndpoints endpoints = IdentityEndpoints::of_build();
    http::Timeouts timeouts{};
};

} // namespace talvero::auth
