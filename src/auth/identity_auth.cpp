#include "auth/identity_auth.h"

#include "auth/custom_token.h"
#include "auth/identity_connector.h"
#include "common/exceptions.h"
#include "platform/http/session.h"
#include "platform/http/status_errors.h"

#include <chrono>
#include <utility>

namespace talvero::auth::identity_connector {

namespace {

const Json& reply_member(const Json& reply, const char* key)
{
    if (!reply.is_object() || !reply.contains(key)) {
        throw LookupError(std::string("the token reply lacks \"") + key + '"');
    }
    return reply[key];
}

} // namespace

Auth::Auth(
    std::string api_key, std::optional<ServiceAccountCredentials> credentials, IdentityTransport transport)
    : api_key_(std::move(api_key))
    , credentials_(std::move(credentials))
    , transport_(std::move(transport))
{
}

Json Auth::post(const std::string& endpoint, const Json& request) const
{
    http::RequestOptions options;
    options.headers = {{"content-type", "application/json; charset=UTF-8"}};
    options.timeouts = transport_.timeouts;
    const http::Response reply
        = transport_.session.get().post(endpoint + "?key=" + api_key_, http::Body::json(request), options);
    raise_detailed_error(reply);
    return parse_json(reply.body);
}

Json Auth::relying_party(const char* operation, const Json& request) const
{
    return post(transport_.endpoints.relying_party + operation, request);
}

Json Auth::sign_in_with_email_and_password(const std::string& email, const std::string& password) const
{
    return relying_party(
        "verifyPassword", Json{{"email", email}, {"password", password}, {"returnSecureToken", true}});
}

Json Auth::create_user_with_email_and_password(const std::string& email, const std::string& password) const
{
    return relying_party(
        "signupNewUser", Json{{"email", email}, {"password", password}, {"returnSecureToken", true}});
}

Json Auth::get_account_info(const std::string& id_token) const
{
    return relying_party("getAccountInfo", Json{{"idToken", id_token}});
}

Json Auth::send_email_verification(const std::string& id_token) const
{
    return relying_party("getOobConfirmationCode",
        Json{{"requestType", text_of(REQUEST_TYPE::VERIFY_EMAIL)}, {"idToken", id_token}});
}

Json Auth::send_password_reset_email(const std::string& email) const
{
    return relying_party("getOobConfirmationCode",
        Json{{"requestType", text_of(REQUEST_TYPE::PASSWORD_RESET)}, {"email", email}});
}

Json Auth::social_signup(
    const std::string& access_token, const std::string& provider_id, const std::string& request_uri) const
{
    return relying_party("verifyAssertion",
        Json{{"postBody", "access_token=" + access_token + "&providerId=" + provider_id},
            {"requestUri", request_uri}, {"returnSecureToken", true}, {"returnIdpCredential", true}});
}

Json Auth::refresh(const std::string& refresh_token) const
{
    const Json reply = post(transport_.endpoints.secure_token,
        Json{{"grantType", "refresh_token"}, {"refreshToken", refresh_token}});
    Json result = Json::object();
    result["userId"] = reply_member(reply, "user_id");
    result["idToken"] = reply_member(reply, "id_token");
    result["refreshToken"] = reply_member(reply, "refresh_token");
    return result;
}

Json Auth::sign_in_with_custom_token(const std::string& token) const
{
    return relying_party("verifyCustomToken", Json{{"returnSecureToken", true}, {"token", token}});
}

Json Auth::verify_password_reset_code(const std::string& reset_code, const std::string& new_password) const
{
    return relying_party("resetPassword", Json{{"oobCode", reset_code}, {"newPassword", new_password}});
}

Json Auth::change_password(
    const std::string& idToken, const std::string& password, ReturnSecureToken returnSecureToken) const
{
    // This endpoint takes the flag as text, not as a JSON literal.
    return post(transport_.endpoints.accounts_update,
        Json{{"idToken", idToken}, {"password", password},
            {"returnSecureToken", returnSecureToken == ReturnSecureToken::yes ? "true" : "false"}});
}

std::string Auth::create_custom_token(
    const std::string& uid, const std::optional<Json>& additional_claims) const
{
    if (!credentials_) {
        throw FirebaseException("No service-account credentials to sign a custom token with");
    }
    return sign_custom_token(*credentials_, uid, additional_claims, std::chrono::system_clock::now());
}

} // namespace talvero::auth::identity_connector
