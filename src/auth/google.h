#pragma once

#include "auth/installed_app_flow.h"

#include <atomic>
#include <chrono>
#include <string>

namespace talvero::http {
class Session;
}

namespace talvero::auth {

// Obtains a Google access token for the user through the system browser.
// Runs on the sign-in worker thread and blocks it until an attempt ends.
class GoogleAuth {
public:
    // Long enough to type a password and pass a second factor; after it a
    // user who closed the browser gets an error instead of a worker that
    // waits forever.
    static constexpr std::chrono::minutes default_redirect_wait{5};
    static constexpr int first_port = 8001;

    // Reads ":/configs/client_secret_google.json"; throws when it cannot be
    // read or lacks a key.
    explicit GoogleAuth(
        http::Session& session, std::chrono::milliseconds redirect_wait = default_redirect_wait);

    // An attempt that fails with an operating-system error (the port cannot
    // be opened, the token endpoint cannot be reached) is repeated on the next
    // port, and the port stays raised for later sign-ins. Any other failure
    // (OAuthFlowError, ...) ends the call.
    [[nodiscard]] std::string get_access_token();

    // Ends the browser wait of a sign-in under way with OAuthFlowError and
    // refuses every later one: for the end of the program, so that nothing
    // waits out the redirect wait. Safe from any thread.
    void cancel() noexcept { _cancelled = true; }

    // The loopback port of the next attempt.
    [[nodiscard]] int port() const noexcept { return _port; }

private:
    InstalledAppFlow _flow;
    int _port = first_port;
    std::chrono::milliseconds _redirect_wait;
    std::atomic<bool> _cancelled{false};
};

} // namespace talvero::auth
