#pragma once

#include "auth/firebase.h"
#include "auth/google.h"
#include "auth/identity_transport.h"
#include "common/falseonfail.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace talvero::auth {

// The error printers of the pages that start account operations.
struct ErrorPrinters {
    ErrorPrinter login;
    ErrorPrinter signup;
    ErrorPrinter social_login;
    ErrorPrinter social_signup;
    ErrorPrinter reset_pwd;
};

// The session facade of the backend: signs a user up, in and out, deletes
// the account, refreshes the id token and holds the current sign-in. Before
// each guarded operation it selects the printer of the page that started it.
// No lock: its callers run one operation at a time.
class AuthorizationHub {
public:
    // The identity service's provider id of Google sign-in.
    static constexpr std::string_view google_provider_id = "google.com";
    // The request URI that identity-provider sign-ins present: the loopback
    // host, as the client configuration registers it.
    static constexpr std::string_view social_request_uri = "http://localhost";

    explicit AuthorizationHub(const IdentityTransport& transport,
        std::chrono::milliseconds browser_wait = GoogleAuth::default_redirect_wait);

    [[nodiscard]] bool logged() const noexcept { return _logged; }
    [[nodiscard]] const std::optional<std::string>& username() const noexcept { return _username; }
    [[nodiscard]] const std::optional<std::string>& token() const noexcept { return _authtoken; }
    [[nodiscard]] std::optional<std::string> expiresIn() const { return _firebase.expiresIn(); }

    // Must come before any guarded operation.
    void set_error_printers(ErrorPrinter login_error_printer, ErrorPrinter signup_error_printer,
        ErrorPrinter social_login_error_printer, ErrorPrinter social_signup_error_printer,
        ErrorPrinter reset_pwd_error_printer);

    // Each gives the signed-in flag after the operation; token and user name
    // are taken from the account whatever the result.
    bool login(const std::string& username, const std::string& password);
    bool register_(const std::string& username, const std::string& password);
    bool login_with_social(const std::string& access_token);
    bool register_with_social(const std::string& access_token);
    // Block until the browser flow and the identity-service request are done;
    // a failure of the browser flow reaches the caller.
    bool login_with_google();
    bool register_with_google();
    // The two halves of a Google sign-in, for a caller that runs the browser
    // flow on a worker of its own: the first blocks in the browser flow and
    // touches no sign-in state; the second, on the caller's thread, presents
    // the access token to the identity service.
    [[nodiscard]] std::string google_access_token();
    bool login_with_google_token(const std::string& access_token);
    bool register_with_google_token(const std::string& access_token);
    // Ends a Google sign-in that waits for the browser, and refuses later
    // ones; for the program's end. Safe from any thread.
    void cancel_google_sign_in() noexcept { _google_auth.cancel(); }

    bool reset_password(const std::string& email);
    [[nodiscard]] bool is_email_verified();
    // Forgets the sign-in here; sends nothing.
    void logout();
    void delete_user();
    void refresh_token();
    void resend_email();
    // The records of the last identity error reply; throws LookupError when
    // the last guarded operation did not end in one.
    [[nodiscard]] Json errors() const;

private:
    bool sign_in(ErrorPrinter ErrorPrinters::*printer, const std::function<bool()>& operation);
    void select_printer(ErrorPrinter ErrorPrinters::*printer);

    bool _logged = false;
    std::optional<std::string> _username;
    std::optional<std::string> _authtoken;
    std::optional<std::string> _auth_provider;
    std::optional<ErrorPrinters> _error_printer;
    Firebase _firebase;
    GoogleAuth _google_auth;
};

} // namespace talvero::auth
