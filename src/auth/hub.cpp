#include "auth/hub.h"

#include "common/exceptions.h"

#include <stdexcept>
#include <utility>

namespace talvero::auth {

AuthorizationHub::AuthorizationHub(const IdentityTransport& transport, std::chrono::milliseconds browser_wait)
    : _firebase(transport)
    , _google_auth(transport.session.get(), browser_wait)
{
}

void AuthorizationHub::set_error_printers(ErrorPrinter login_error_printer, ErrorPrinter signup_error_printer,
    ErrorPrinter social_login_error_printer, ErrorPrinter social_signup_error_printer,
    ErrorPrinter reset_pwd_error_printer)
{
    _error_printer = ErrorPrinters{std::move(login_error_printer), std::move(signup_error_printer),
        std::move(social_login_error_printer), std::move(social_signup_error_printer),
        std::move(reset_pwd_error_printer)};
}

void AuthorizationHub::select_printer(ErrorPrinter ErrorPrinters::*printer)
{
    if (!_error_printer) {
        throw std::logic_error("the error printers are not set");
    }
    _firebase.set_err_info_printer((*_error_printer).*printer);
}

bool AuthorizationHub::sign_in(ErrorPrinter ErrorPrinters::*printer, const std::function<bool()>& operation)
{
    select_printer(printer);
    _logged = operation();
    _authtoken = _firebase.token();
    _username = _firebase.email();
    return logged();
}

bool AuthorizationHub::login(const std::string& username, const std::string& password)
{
    return sign_in(&ErrorPrinters::login, [&] { return _firebase.login_user(username, password); });
}

bool AuthorizationHub::register_(const std::string& username, const std::string& password)
{
    return sign_in(&ErrorPrinters::signup, [&] { return _firebase.register_user(username, password); });
}

bool AuthorizationHub::login_with_social(const std::string& access_token)
{
    return sign_in(&ErrorPrinters::social_login, [&] {
        return _firebase.login_social_user(
            access_token, _auth_provider.value_or(""), std::string(social_request_uri));
    });
}

bool AuthorizationHub::register_with_social(const std::string& access_token)
{
    return sign_in(&ErrorPrinters::social_signup, [&] {
        return _firebase.register_social_user(
            access_token, _auth_provider.value_or(""), std::string(social_request_uri));
    });
}

bool AuthorizationHub::login_with_google()
{
    return login_with_google_token(google_access_token());
}

bool AuthorizationHub::register_with_google()
{
    return register_with_google_token(google_access_token());
}

std::string AuthorizationHub::google_access_token()
{
    return _google_auth.get_access_token();
}

bool AuthorizationHub::login_with_google_token(const std::string& access_token)
{
    _auth_provider = std::string(google_provider_id);
    return login_with_social(access_token);
}

bool AuthorizationHub::register_with_google_token(const std::string& access_token)
{
    _auth_provider = std::string(google_provider_id);
    return register_with_social(access_token);
}

bool AuthorizationHub::reset_password(const std::string& email)
{
    select_printer(&ErrorPrinters::reset_pwd);
    return _firebase.reset_password(email);
}

bool AuthorizationHub::is_email_verified()
{
    return _firebase.check_email_verification();
}

void AuthorizationHub::logout()
{
    _logged = false;
    _username.reset();
    _authtoken.reset();
}

void AuthorizationHub::delete_user()
{
    _firebase.delete_user_account();
    logout();
}

void AuthorizationHub::refresh_token()
{
    _firebase.refresh_token();
    _authtoken = _firebase.token();
}

void AuthorizationHub::resend_email()
{
    _firebase.resend_email_verification();
}

Json AuthorizationHub::errors() const
{
    if (!_firebase.errors) {
        throw LookupError("the last account operation ended without an identity error reply");
    }
    return _firebase.errors->get();
}

} // namespace talvero::auth
