#pragma once

#include <stdexcept>

namespace talvero::auth {

// The browser sign-in did not complete: the provider refused it, the reply
// did not belong to this sign-in, the token endpoint refused the code, or
// the user did not finish in time.
class OAuthFlowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The operating system refused the loopback port of the redirect server.
class LoopbackPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace talvero::auth
