#pragma once

#include "common/json.h"

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace talvero::http {
class Session;
}

namespace talvero::auth {

// The OAuth 2.0 authorization-code flow of an installed application with a
// loopback redirect (RFC 8252), with state and PKCE S256. The browser is
// asked for through Qt on the GUI thread; the redirect is received and the
// code exchanged on the calling thread, which blocks meanwhile.
class InstalledAppFlow {
public:
    // `client_config`: the provider's client-secrets document of an installed
    // application (object "installed"). Throws LookupError when it lacks a key.
    InstalledAppFlow(const Json& client_config, std::vector<std::string> scopes, http::Session& session);

    // One attempt on 127.0.0.1:`port`: opens the browser at the authorization
    // page, writes `prompt` ("{url}" replaced) to standard output, waits at
    // most `redirect_wait` for the redirect of this sign-in, exchanges its code
    // and answers the browser with `success_text`, or with a failure page.
    // Returns the access token. Throws LoopbackPortError when the port cannot
    // be opened, the HTTP client's ConnectionError or TimeoutError when the
    // token endpoint cannot be reached, and OAuthFlowError for every refusal
    // and for the wait ending or being cancelled (`cancelled` turning true).
    [[nodiscard]] std::string run_local_server(quint16 port, std::string_view prompt,
        std::string_view success_text, std::chrono::milliseconds redirect_wait,
        const std::atomic<bool>& cancelled) const;

private:
    [[nodiscard]] std::string authorization_url(
        const std::string& redirect_uri, const std::string& state, const std::string& code_challenge) const;
    [[nodiscard]] std::string exchange_code(
        const std::string& code, const std::string& code_verifier, const std::string& redirect_uri) const;

    std::string _client_id;
    std::string _client_secret;
    std::string _auth_uri;
    std::string _token_uri;
    std::vector<std::string> _scopes;
    http::Session& _session;
};

} // namespace talvero::auth
