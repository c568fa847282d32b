#include "auth/firebase.h"

#include "common/config.h"
#include "common/exceptions.h"
#include "platform/http/session.h"
#include "platform/http/status_errors.h"

#include <QString>

#include <stdexcept>
#include <utility>

namespace talvero::auth {

namespace {

constexpr const char* unverified_text = "Click on verification link we just sent to your email and try again";
constexpr const char* account_exists_text = "Account already exists";

bool first_user_verified(const Json& account_info)
{
    const Json& users = account_info.at("users");
    if (!users.is_array() || users.empty()) {
        throw LookupError("the account information lists no user");
    }
    return users.front().at("emailVerified").get<bool>();
}

} // namespace

Firebase::Firebase(IdentityTransport transport)
    : _config(read_config_qt(QStringLiteral(":/configs/firebase.json")))
    , _transport(std::move(transport))
    , _firebase(identity_connector::initialize(_config, _transport))
{
}

std::optional<std::string> Firebase::authdata_text(const char* key) const
{
    if (!_authdata || !_authdata->is_object() || !_authdata->contains(key)
        || !(*_authdata)[key].is_string()) {
        return std::nullopt;
    }
    return (*_authdata)[key].get<std::string>();
}

std::string Firebase::required(const char* key) const
{
    std::optional<std::string> value = authdata_text(key);
    if (!value) {
        throw LookupError(std::string("no sign-in holds \"") + key + '"');
    }
    return *std::move(value);
}

std::optional<std::string> Firebase::token() const
{
    return authdata_text("idToken");
}

std::optional<std::string> Firebase::email() const
{
    return authdata_text("email");
}

std::optional<std::string> Firebase::uid() const
{
    return authdata_text("localId");
}

std::optional<std::string> Firebase::expiresIn() const
{
    return authdata_text("expiresIn");
}

void Firebase::set_err_info_printer(ErrorPrinter error_printer)
{
    _show_error_info = std::move(error_printer);
}

template <class Operation> bool Firebase::guarded(Operation&& operation)
{
    if (!_show_error_info) {
        throw std::logic_error("no error printer is selected for the account operation");
    }
    return falseonfail(*this, std::forward<Operation>(operation));
}

bool Firebase::register_user(const std::string& username, const std::string& password)
{
    return guarded([&] {
        const identity_connector::Auth auth = _firebase.auth();
        _authdata.reset();
        _authdata = auth.create_user_with_email_and_password(username, password);
        auth.send_email_verification(required("idToken"));
    });
}

bool Firebase::login_user(const std::string& username, const std::string& password)
{
    return guarded([&] {
        _authdata.reset();
        const identity_connector::Auth auth = _firebase.auth();
        _authdata = auth.sign_in_with_email_and_password(username, password);
        const std::string id_token = required("idToken");
        if (first_user_verified(auth.get_account_info(id_token))) {
            return;
        }
        auth.send_email_verification(id_token);
        throw FirebaseException(unverified_text);
    });
}

bool Firebase::reset_password(const std::string& email)
{
    return guarded([&] { _firebase.auth().send_password_reset_email(email); });
}

bool Firebase::login_social_user(
    const std::string& access_token, const std::string& provider_id, const std::string& request_uri)
{
    return guarded([&] {
        _authdata.reset();
        _authdata = _firebase.auth().social_signup(access_token, provider_id, request_uri);
    });
}

bool Firebase::register_social_user(
    const std::string& access_token, const std::string& provider_id, const std::string& request_uri)
{
    return guarded([&] {
        const identity_connector::Auth auth = _firebase.auth();
        const identity_connector::DatabaseReader database = _firebase.database();
        _authdata = auth.social_signup(access_token, provider_id, request_uri);
        const identity_connector::DatabaseValue record
            = database.child("users").child(required("localId")).get(required("idToken"));
        if (record.val()) {
            throw FirebaseException(account_exists_text);
        }
    });
}

bool Firebase::check_email_verification()
{
    return first_user_verified(_firebase.auth().get_account_info(required("idToken")));
}

void Firebase::resend_email_verification()
{
    _firebase.auth().send_email_verification(required("idToken"));
}

Json Firebase::delete_account(const std::string& id_token)
{
    http::RequestOptions options;
    options.headers = {{"content-type", "application/json; charset=UTF-8"}};
    options.timeouts = _transport.timeouts;
    const std::string url
        = _transport.endpoints.relying_party + "deleteAccount?key=" + _config.at("apiKey").get<std::string>();
    const http::Response reply
        = _transport.session.get().post(url, http::Body::json(Json{{"idToken", id_token}}), options);
    talvero::raise_detailed_error(reply);
    return parse_json(reply.body);
}

void Firebase::delete_user_account()
{
    delete_account(required("idToken"));
}

void Firebase::refresh_token()
{
    Json renewed = _firebase.auth().refresh(required("refreshToken"));
    // Growing the map copies its members (their keys are const): room first.
    auto& members = _authdata->get_ref<Json::object_t&>();
    members.reserve(members.size() + renewed.size());
    for (auto& [key, value] : renewed.items()) {
        (*_authdata)[key] = std::move(value);
    }
}

} // namespace talvero::auth
