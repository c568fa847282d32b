#pragma once

#include "auth/identity_transport.h"
#include "auth/service_account_credentials.h"
#include "common/json.h"

#include <optional>
#include <string>

namespace talvero::auth::identity_connector {

// The identity service's operations. Each one POSTs one JSON body, blocks
// until the reply is in and returns it parsed. A reply status from 400 to 599
// throws HttpError with the reply text; the HTTP client's ConnectionError and
// TimeoutError and the JSON reader's InvalidValueError reach the caller.
// Whether the password change asks for a new id token.
enum class ReturnSecureToken { no, yes };

class Auth {
public:
    Auth(std::string api_key, std::optional<ServiceAccountCredentials> credentials,
        IdentityTransport transport);

    // NOLINTBEGIN(modernize-use-nodiscard): requests; a caller may want only their effect
    Json sign_in_with_email_and_password(const std::string& email, const std::string& password) const;
    Json create_user_with_email_and_password(const std::string& email, const std::string& password) const;
    Json get_account_info(const std::string& id_token) const;
    Json send_email_verification(const std::string& id_token) const;
    Json send_password_reset_email(const std::string& email) const;
    Json social_signup(const std::string& access_token, const std::string& provider_id,
        const std::string& request_uri) const;
    // {"userId", "idToken", "refreshToken"} of the exchange's reply, nothing
    // else; a reply without one of them throws LookupError.
    Json refresh(const std::string& refresh_token) const;

    Json sign_in_with_custom_token(const std::string& token) const;
    Json verify_password_reset_code(const std::string& reset_code, const std::string& new_password) const;
    Json change_password(const std::string& idToken, const std::string& password,
        ReturnSecureToken returnSecureToken = ReturnSecureToken::no) const;
    // NOLINTEND(modernize-use-nodiscard)
    // A custom sign-in token signed with the service account's key; throws
    // FirebaseException without credentials.
    [[nodiscard]] std::string create_custom_token(
        const std::string& uid, const std::optional<Json>& additional_claims = std::nullopt) const;

    [[nodiscard]] const std::string& api_key() const noexcept { return api_key_; }
    [[nodiscard]] const std::optional<ServiceAccountCredentials>& credentials() const noexcept
    {
        return credentials_;
    }

private:
    // NOLINTNEXTLINE(modernize-use-nodiscard): a request, as above
    Json post(const std::string& endpoint, const Json& request) const;
    Json relying_party(const char* operation, const Json& request) const;

    std::string api_key_;
    std::optional<ServiceAccountCredentials> credentials_;
    IdentityTransport transport_;
};

} // namespace talvero::auth::identity_connector
