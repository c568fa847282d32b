#include "application/account_flows.h"

#include "application/bounded_wait.h"
#include "application/device_settings.h"
#include "application/page_printers.h"
#include "application/voice_settings.h"
#include "auth/hub.h"
#include "client/qt_client.h"
#include "common/exceptions.h"
#include "common/markup.h"
#include "common/utils.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <exception>

namespace talvero::application {

namespace {

int lifetime_of(const std::optional<std::string>& expires_in)
{
    const std::string text = expires_in.value_or(std::string());
    int seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds <= 0) {
        throw InvalidValueError("The id token's lifetime is not a number of seconds: \"" + text + "\"");
    }
    return seconds;
}

// A refresh comes a few minutes before the token expires, and at the latest
// halfway through a short lifetime.
std::chrono::milliseconds refresh_interval(int lifetime_s)
{
    const std::chrono::seconds lifetime(lifetime_s);
    const auto lead = std::min<std::chrono::seconds>(AccountFlows::refresh_lead, lifetime / 2);
    return std::max<std::chrono::milliseconds>(lifetime - lead, std::chrono::seconds(1));
}

std::string text_of(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown failure";
    }
}

} // namespace

AccountFlows::AccountFlows(Parts parts)
    : authhub_(parts.authhub)
    , client_(parts.client)
    , voice_(parts.voice)
    , devices_(parts.devices)
    , printers_(parts.printers)
    , end_test_(std::move(parts.end_test))
{
    token_refresher_.setSingleShot(true);
    connect(&token_refresher_, &QTimer::timeout, this, &AccountFlows::refresh_token);
}

AccountFlows::~AccountFlows()
{
    close();
}

void AccountFlows::check_login(const QString& username, const QString& password)
{
    if (authhub_.login(username.toStdString(), password.toStdString())) {
        Q_EMIT login(run_start_settings());
    } else {
        Q_EMIT login(false);
    }
}

void AccountFlows::check_login_google()
{
    start_google_flow(GoogleFlow::sign_in);
}

void AccountFlows::check_login_google_impl(bool logged)
{
    if (logged) {
        logged = run_start_settings();
    }
    Q_EMIT login(logged);
}

void AccountFlows::check_sign_up(
    const QString& user, const QString& password, const QString& confirm_password)
{
    if (password != confirm_password) {
        Q_EMIT signUp(false);
        printers_.show_signup_info("Password confirmation error");
        return;
    }
    if (!authhub_.register_(user.toStdString(), password.toStdString())) {
        Q_EMIT signUp(false);
        return;
    }
    client_.set_token(authhub_.token());
    // The verification page polls with this token until the e-mail is verified.
    try {
        start_token_refresh();
    } catch (const std::exception& error) {
        SPDLOG_LOGGER_ERROR(get_logger("application"), "No token refresh after sign-up: {}", error.what());
    }
    Q_EMIT signUp(true);
}

void AccountFlows::check_sign_up_google()
{
    start_google_flow(GoogleFlow::sign_up);
}

void AccountFlows::check_sign_up_google_impl(bool logged)
{
    if (logged) {
        logged = run_start_settings();
    }
    Q_EMIT signUpGoogle(logged);
}

void AccountFlows::check_email_verified()
{
    bool verified = false;
    try {
        verified = authhub_.is_email_verified();
    } catch (...) {
        SPDLOG_LOGGER_ERROR(get_logger("application"), "E-mail verification check failed: {}",
            text_of(std::current_exception()));
    }
    Q_EMIT emailVerified(verified && run_start_settings());
}

void AccountFlows::reset_password(const QString& user)
{
    Q_EMIT resetPassword(authhub_.reset_password(user.toStdString()));
}

void AccountFlows::logout()
{
    end_test_();
    voice_.save_settings();
    authhub_.logout();
    token_refresher_.stop();
}

void AccountFlows::delete_user()
{
    end_test_();
    try {
        authhub_.delete_user();
    } catch (...) {
        printers_.show_settings_info(
            "The account could not be deleted: " + escaped_markup(text_of(std::current_exception())));
        return;
    }
    logout();
    printers_.show_social_login_info("Your account has been deleted");
    Q_EMIT deleteAccount();
}

bool AccountFlows::apply_start_settings()
{
    printers_.set_error_printer(printers_.printer<&PagePrinters::show_init_client_info>());
    return printers_.guarded([this] {
        client_.set_token(authhub_.token());
        start_token_refresh();
        voice_.set_service_settings(service_settings());
        voice_.load_settings();
        devices_.choose_default_devices();
        devices_.define_device_settings_in();
        devices_.define_device_settings_out();
        set_username(QString::fromStdString(authhub_.username().value_or(std::string())));
    });
}

Json AccountFlows::service_settings()
{
    try {
        return client_.voice_conversion_settings();
    } catch (const HttpError& error) {
        // Not an identity-service reply: the guard would look for its error
        // codes in vain. The status says what the user can know.
        throw FirebaseException("The service refused its settings (" + escaped_markup(error.what()) + ")");
    }
}

bool AccountFlows::run_start_settings()
{
    try {
        return apply_start_settings();
    } catch (...) {
        printers_.show_init_client_info(
            "Sign-in could not be completed: " + escaped_markup(text_of(std::current_exception())));
        return false;
    }
}

void AccountFlows::start_token_refresh()
{
    expires_in_ = lifetime_of(authhub_.expiresIn());
    token_refresher_.start(refresh_interval(*expires_in_));
}

void AccountFlows::refresh_token() noexcept
{
    try {
        authhub_.refresh_token();
        client_.set_token(authhub_.token());
        start_token_refresh();
    } catch (...) {
        try {
            SPDLOG_LOGGER_ERROR(get_logger("application"), "Token refresh failed, trying again in {} s: {}",
                refresh_retry.count(), text_of(std::current_exception()));
        } catch (...) {
            // Logging itself failed: the retry below still counts.
        }
        token_refresher_.start(refresh_retry);
    }
}

void AccountFlows::set_username(const QString& value)
{
    username_ = value;
    Q_EMIT usernameChanged(value);
}

void AccountFlows::start_google_flow(GoogleFlow flow)
{
    if (google_worker_) {
        return;
    }
    // The worker only fetches the access token; the facade's state is
    // written here, on this thread, when the result arrives.
    google_worker_.reset(QThread::create([this, flow] {
        std::optional<std::string> access_token;
        std::string failure;
        try {
            access_token = authhub_.google_access_token();
        } catch (...) {
            failure = text_of(std::current_exception());
        }
        QMetaObject::invokeMethod(
            this, [this, flow, access_token, failure] { google_flow_ended(flow, access_token, failure); },
            Qt::QueuedConnection);
    }));
    google_worker_->setObjectName(QStringLiteral("google-sign-in"));
    google_worker_->start();
}

void AccountFlows::google_flow_ended(
    GoogleFlow flow, const std::optional<std::string>& access_token, const std::string& failure)
{
    // The worker posted this as its last step.
    if (google_worker_) {
        google_worker_->wait();
        google_worker_.reset();
    }
    const bool sign_in = flow == GoogleFlow::sign_in;
    std::optional<bool> logged;
    std::string reason = failure;
    if (access_token) {
        try {
            logged = sign_in ? authhub_.login_with_google_token(*access_token)
                             : authhub_.register_with_google_token(*access_token);
        } catch (...) {
            reason = text_of(std::current_exception());
        }
    }
    if (!logged) {
        const std::string text
            = (sign_in ? "Google sign-in failed: " : "Google sign-up failed: ") + escaped_markup(reason);
        if (sign_in) {
            printers_.show_social_login_info(text);
        } else {
            printers_.show_social_signup_info(text);
        }
    }
    if (sign_in) {
        Q_EMIT loginGoogleFinished(logged.value_or(false));
    } else {
        Q_EMIT signUpGoogleFinished(logged.value_or(false));
    }
}

void AccountFlows::close()
{
    if (!google_worker_) {
        return;
    }
    // The program closes: the browser wait ends now instead of at its time-out.
    authhub_.cancel_google_sign_in();
    if (!wait_for_end(*google_worker_, "Google sign-in worker")) {
        // Still in the browser flow: the thread object is left to the process's end.
        static_cast<void>(google_worker_.release());
        return;
    }
    google_worker_.reset();
}

} // namespace talvero::application
