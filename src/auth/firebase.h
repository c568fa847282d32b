#pragma once

#include "auth/firebase_errors.h"
#include "auth/identity_connector.h"
#include "auth/identity_transport.h"
#include "common/falseonfail.h"
#include "common/json.h"

#include <optional>
#include <string>

namespace talvero::auth {

// The account operations over the identity service. It keeps the reply of
// the current sign-in or sign-up, from which the session takes the id token,
// the e-mail address and the token lifetime.
//
// The operations a user starts directly run under falseonfail: they give
// true when they complete, and false after the current error printer has
// shown why. The others let every failure reach their caller. Writes no log.
class Firebase {
public:
    // Reads ":/configs/firebase.json"; throws when it cannot be read or
    // lacks "apiKey".
    explicit Firebase(IdentityTransport transport);

    // Fields of the sign-in reply; no value without a reply or the key.
    [[nodiscard]] std::optional<std::string> token() const;
    [[nodiscard]] std::optional<std::string> email() const;
    [[nodiscard]] std::optional<std::string> uid() const;
    // The id token's lifetime in seconds, as the sign-in reply gave it.
    [[nodiscard]] std::optional<std::string> expiresIn() const;

    void set_err_info_printer(ErrorPrinter error_printer);

    bool register_user(const std::string& username, const std::string& password);
    bool login_user(const std::string& username, const std::string& password);
    bool reset_password(const std::string& email);
    bool login_social_user(
        const std::string& access_token, const std::string& provider_id, const std::string& request_uri);
    bool register_social_user(
        const std::string& access_token, const std::string& provider_id, const std::string& request_uri);

    // The account's verification state as the service reports it now.
    [[nodiscard]] bool check_email_verification();
    void resend_email_verification();
    Json delete_account(const std::string& id_token);
    void delete_user_account();
    // New id and refresh tokens; every other field of the sign-in stays.
    void refresh_token();

    // Written by falseonfail.
    std::optional<FirebaseErrors> errors;
    ErrorPrinter _show_error_info;

private:
    template <class Operation> bool guarded(Operation&& operation);
    [[nodiscard]] std::optional<std::string> authdata_text(const char* key) const;
    // The field an unguarded operation needs; throws LookupError without it.
    [[nodiscard]] std::string required(const char* key) const;

    Json _config;
    std::optional<Json> _authdata;
    IdentityTransport transport_;
    identity_connector::Firebase _firebase;
};

} // namespace talvero::auth
