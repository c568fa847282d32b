/*
 * Carries the pages' account operations as coroutines: a slot starts a flow, the flow sends its
 * longer calls through on_pool(), and a signal gives the page its answer. All flows share the one
 * facade, authhub_, so each awaits take_hub() and then keeps a HubHold; a BusyScope around that
 * makes start_flow() turn down a second page flow. Password sign-in, a verified e-mail and the
 * Google set-up go on to run_start_settings(), which hands the client its token, arms the refresh
 * timer and loads the settings. From then on refresh_flow() re-arms the timer after each success,
 * and report_refresh_failure() does so with a growing wait after a failure.
 */
#include "application/account_flows.h"

#include "application/bounded_wait.h"
#include "application/device_settings.h"
#include "application/flow_call.h"
#include "application/page_printers.h"
#include "application/voice_settings.h"
#include "auth/hub.h"
#include "auth/thread_with_return_value.h"
#include "client/qt_client.h"
#include "common/exceptions.h"
#include "common/markup.h"
#include "common/utils.h"

#include <QMetaObject>

#include <QCoroSignal>

#include <algorithm>
#include <charconv>
#include <exception>

namespace talvero::application {

// The browser flow's result. An empty access_token means that it failed, with failure as the
// reason; google_token_flow() writes failure too when the later exchange throws, so one field
// feeds the page's message in both cases.
struct AccountFlows::GoogleToken {
    std::optional<std::string> access_token;
    std::string failure;
};

namespace {

// Strict on purpose of the timer that depends on it: "3600" gives 3600, while "3600s", " 3600",
// "0", "-5" and a number too large for an int all throw. A missing value becomes the empty text
// and is refused the same way.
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
    // With a lead of some minutes, a lifetime of 60 s gives min(lead, 30 s) = 30 s, so the refresh
    // comes after 30 s. The halving is in whole seconds: 3 s gives a lead of 1 s and a wait of 2
    // s.
    const auto lead = std::min<std::chrono::seconds>(AccountFlows::refresh_lead, lifetime / 2);
    return std::max<std::chrono::milliseconds>(lifetime - lead, std::chrono::seconds(1));
}

// The service's settings request failed: an error status is not an
// identity-service reply, whose error codes the guard would look for in
// vain. The status says what the user can know.
[[noreturn]] void rethrow_service_failure(const std::exception_ptr& failure)
{
    try {
        // Only an HttpError is translated; any other exception leaves this function unchanged, for
        // the caller's guard to judge. The text is escaped because the pages show it as markup.
        std::rethrow_exception(failure);
    } catch (const HttpError& error) {
        throw FirebaseException("The service refused its settings (" + escaped_markup(error.what()) + ")");
    }
}

// The pointer must hold an exception, as rethrowing a null one is undefined. The text comes back
// raw: fit for the log, but to be passed through escaped_markup() before a page shows it.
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

// Marks a flow of the pages as running for its lifetime.
class AccountFlows::BusyScope {
public:
    explicit BusyScope(AccountFlows& flows)
        : flows_(flows)
    {
        flows_.count_flow(+1);
    }
    ~BusyScope() { flows_.count_flow(-1); }
    // A copy would count the same flow down twice.
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    BusyScope(BusyScope&&) = delete;
    BusyScope& operator=(BusyScope&&) = delete;

private:
    AccountFlows& flows_;
};

// Holds the facade from the end of take_hub() to its own end.
class AccountFlows::HubHold {
public:
    // To be created right after take_hub() has returned, with no co_await in between: hub_held_ is
    // a plain flag, and another flow could take the facade during the suspension.
    explicit HubHold(AccountFlows& flows)
        : flows_(flows)
    {
        flows_.hub_held_ = true;
    }
    ~HubHold()
    {
        // Cleared before the signal, since a flow woken by hubReleased tests the flag again and
        // would go back to waiting if it were still set.
        flows_.hub_held_ = false;
        Q_EMIT flows_.hubReleased();
    }
    HubHold(const HubHold&) = delete;
    HubHold& operator=(const HubHold&) = delete;
    HubHold(HubHold&&) = delete;
    HubHold& operator=(HubHold&&) = delete;

private:
    AccountFlows& flows_;
};

AccountFlows::AccountFlows(Collaborators collaborators)
    : runner_(collaborators.runner)
    , authhub_(collaborators.authhub)
    , client_(collaborators.client)
    , voice_(collaborators.voice)
    , devices_(collaborators.devices)
    , printers_(collaborators.printers)
    , end_test_(std::move(collaborators.end_test))
    , prepare_first_start_(std::move(collaborators.prepare_first_start))
    , forget_credentials_(std::move(collaborators.forget_credentials))
{
    // Single shot, because the wait differs each time: it follows the new token's lifetime after a
    // success and the number of failures after an error.
    token_refresher_.setSingleShot(true);
    connect(&token_refresher_, &QTimer::timeout, this, &AccountFlows::refresh_token);
}

AccountFlows::~AccountFlows()
{
    // Does no harm after an earlier close(): google_worker_ is empty by then, so the second call
    // returns early.
    close();
}

// Turns a request down silently while another page flow runs or after close(): no signal follows,
// so a page gets its answer from the flow already running. Sign-out, the token refresh and the
// Google result bypass this check and go straight to the runner.
template <typename Flow> void AccountFlows::start_flow(Flow flow)
{
    if (busy() || closed_) {
        return;
    }
    runner_.start(std::move(flow));
}

// A count and not a flag, because google_token_flow() does not pass through start_flow() and its
// BusyScope can overlap that of a page flow. The signal goes out only when the change flips
// busy().
void AccountFlows::count_flow(int change)
{
    const bool was_busy = busy();
    running_flows_ += change;
    if (busy() != was_busy) {
        Q_EMIT busyChanged(busy());
    }
}

QCoro::Task<> AccountFlows::take_hub()
{
    // A loop, because several flows may wait for the same release: the first one resumed can take
    // the facade, and the others must then find it held and wait again.
    while (hub_held_) {
        auto released = qCoro(this, &AccountFlows::hubReleased);
        co_await released;
    }
}

template <std::invocable Work> auto AccountFlows::on_pool(Work work)
{
    return flow_call(runner_, printers_, closed_, std::move(work));
}

// Turns an exception of the work into a value, so that the caller can decide after the await what
// to show or retry. A null failure means success.
template <std::invocable Work> QCoro::Task<AccountFlows::CallEnd> AccountFlows::failure_on_pool(Work work)
{
    CallEnd end;
    try {
        auto calling = on_pool(std::move(work));
        co_await calling;
    } catch (const platform::CallDropped&) {
        // A dropped call is not a failure to report: it passes through the flow, whose scopes
        // release the facade and the busy count on the way, and the flow's closing signal is not
        // sent.
        throw;
    } catch (...) {
        end.failure = std::current_exception();
    }
    co_return end;
}

void AccountFlows::check_login(const QString& username, const QString& password)
{
    // Copied into the lambda and taken by value by the coroutine, which can still be running when
    // the caller's references are gone.
    start_flow([this, username, password] { return login_flow(username, password); });
}

QCoro::Task<> AccountFlows::login_flow(QString username, QString password)
{
    bool logged = false;
    {
        // The inner block ends before the signal on purpose of its order: a page that reacts to
        // login() by starting its next flow would be turned down by start_flow() if this scope
        // still counted. The other page flows are built the same way.
        const BusyScope busy(*this);
        auto taking = take_hub();
        co_await taking;
        const HubHold hold(*this);
        auto calling = on_pool([this, user = username.toStdString(), secret = password.toStdString()] {
            return authhub_.login(user, secret);
        });
        logged = co_await calling;
        // The page hears true only if both the sign-in and the start settings succeeded.
        if (logged) {
            auto setting_up = run_start_settings();
            logged = co_await setting_up;
        }
    }
    Q_EMIT login(logged);
}

void AccountFlows::check_login_google()
{
    start_google_flow(GoogleFlow::sign_in);
}

void AccountFlows::check_login_google_impl(bool logged)
{
    start_flow([this, logged] { return google_set_up_flow(logged, GoogleFlow::sign_in); });
}

void AccountFlows::check_sign_up(
    const QString& user, const QString& password, const QString& confirm_password)
{
    // Tested here as well as in start_flow(), so that a mismatch entered while another flow runs
    // gives neither a message nor a signal.
    if (busy()) {
        return;
    }
    if (password != confirm_password) {
        Q_EMIT signUp(false);
        printers_.show_signup_info("Password confirmation error");
        return;
    }
    start_flow([this, user, password] { return sign_up_flow(user, password); });
}

QCoro::Task<> AccountFlows::sign_up_flow(QString user, QString password)
{
    bool signed_up = false;
    {
        const BusyScope busy(*this);
        auto taking = take_hub();
        co_await taking;
        const HubHold hold(*this);
        auto calling = on_pool([this, name = user.toStdString(), secret = password.toStdString()] {
            return authhub_.register_(name, secret);
        });
        signed_up = co_await calling;
        if (signed_up) {
            client_.set_token(authhub_.token());
            // The verification page polls with this token until the e-mail is verified.
            try {
                // start_token_refresh() throws when the token's lifetime is unusable. The account
                // exists by now, so that is logged and signUp(true) still goes out.
                refresh_failures_ = 0;
                start_token_refresh();
            } catch (const std::exception& error) {
                SPDLOG_LOGGER_ERROR(
                    get_logger("application"), "No token refresh after sign-up: {}", error.what());
            }
        }
    }
    Q_EMIT signUp(signed_up);
}

void AccountFlows::check_sign_up_google()
{
    start_google_flow(GoogleFlow::sign_up);
}

void AccountFlows::check_sign_up_google_impl(bool logged)
{
    start_flow([this, logged] { return google_set_up_flow(logged, GoogleFlow::sign_up); });
}

// The second half of a Google sign-in or sign-up, given the outcome of the first. With logged
// false it skips the set-up and only passes the refusal on in the signal that belongs to the flow.
QCoro::Task<> AccountFlows::google_set_up_flow(bool logged, GoogleFlow flow)
{
    {
        const BusyScope busy(*this);
        auto taking = take_hub();
        co_await taking;
        const HubHold hold(*this);
        if (logged) {
            auto setting_up = run_start_settings();
            logged = co_await setting_up;
        }
    }
    if (flow == GoogleFlow::sign_in) {
        Q_EMIT login(logged);
    } else {
        Q_EMIT signUpGoogle(logged);
    }
}

void AccountFlows::check_email_verified()
{
    start_flow([this] { return email_check_flow(); });
}

QCoro::Task<> AccountFlows::email_check_flow()
{
    bool verified = false;
    {
        const BusyScope busy(*this);
        auto taking = take_hub();
        co_await taking;
        const HubHold hold(*this);
        // A check that fails counts as "not verified": it is logged, and the page still gets
        // emailVerified(false).
        try {
            auto calling = on_pool([this] { return authhub_.is_email_verified(); });
            verified = co_await calling;
        } catch (const platform::CallDropped&) {
            throw;
        } catch (...) {
            SPDLOG_LOGGER_ERROR(get_logger("application"), "E-mail verification check failed: {}",
                text_of(std::current_exception()));
        }
        if (verified) {
            // The sign-up's token still claims an unverified e-mail: the
            // set-up and the conversions carry a fresh one.
            auto refreshing = failure_on_pool([this] { authhub_.refresh_token(); });
            const std::exception_ptr failure = (co_await refreshing).failure;
            if (failure) {
                printers_.set_error_printer(printers_.printer<&PagePrinters::show_init_client_info>());
                // Thrown again inside the guard, so that the printer selected just above shows it
                // and the result becomes false, which skips the set-up below.
                verified = printers_.guarded([&failure] { std::rethrow_exception(failure); });
            }
        }
        if (verified) {
            auto setting_up = run_start_settings();
            verified = co_await setting_up;
        }
    }
    Q_EMIT emailVerified(verified);
}

void AccountFlows::reset_password(const QString& user)
{
    start_flow([this, user] { return reset_password_flow(user); });
}

QCoro::Task<> AccountFlows::reset_password_flow(QString user)
{
    bool sent = false;
    {
        const BusyScope busy(*this);
        auto taking = take_hub();
        co_await taking;
        const HubHold hold(*this);
        auto calling = on_pool([this, email = user.toStdString()] { return authhub_.reset_password(email); });
        sent = co_await calling;
    }
    Q_EMIT resetPassword(sent);
}

void AccountFlows::logout()
{
    // Not through start_flow(): a sign-out asked for during another flow is kept, and waits its
    // turn in take_hub().
    runner_.start([this] { return logout_flow(); });
}

QCoro::Task<> AccountFlows::logout_flow()
{
    auto taking = take_hub();
    co_await taking;
    const HubHold hold(*this);
    sign_out_here();
}

// The caller must hold the facade. The voice settings are saved while the account is still signed
// in. A refresh already waiting in take_hub() is not stopped by the timer; refresh_flow() finds
// logged() false and ends.
void AccountFlows::sign_out_here()
{
    end_test_();
    voice_.save_settings();
    authhub_.logout();
    token_refresher_.stop();
}

void AccountFlows::delete_user()
{
    start_flow([this] { return delete_user_flow(); });
}

QCoro::Task<> AccountFlows::delete_user_flow()
{
    bool deleted = false;
    {
        const BusyScope busy(*this);
        auto taking = take_hub();
        co_await taking;
        const HubHold hold(*this);
        // sign_out_here() calls end_test_ again after a successful deletion, so the callback must
        // bear a second call with no test running.
        end_test_();
        // Read before the deletion and the sign-out, because forget_credentials_ needs the name
        // after both.
        const QString account = QString::fromStdString(authhub_.username().value_or(std::string()));
        auto deleting = failure_on_pool([this] { authhub_.delete_user(); });
        const std::exception_ptr failure = (co_await deleting).failure;
        if (failure) {
            show_deletion_failure(failure);
        } else {
            sign_out_here();
            forget_credentials_(account);
            deleted = true;
        }
    }
    if (deleted) {
        printers_.show_social_login_info("Your account has been deleted");
        Q_EMIT deleteAccount();
    }
}

void AccountFlows::show_deletion_failure(const std::exception_ptr& failure)
{
    // Captures only this and no local, so it stays usable as the selected error printer after this
    // method returns.
    const auto show = [this](const std::string& text) {
        printers_.show_delete_info("The account could not be deleted: " + text);
    };
    printers_.set_error_printer(show);
    try {
        printers_.guarded([&failure] { std::rethrow_exception(failure); });
    } catch (...) {
        // The guard knows no text for it (a reply without an error code, say).
        show(escaped_markup(text_of(std::current_exception())));
    }
}

QCoro::Task<bool> AccountFlows::apply_start_settings()
{
    const auto select_printer
        = [this] { printers_.set_error_printer(printers_.printer<&PagePrinters::show_init_client_info>()); };
    select_printer();
    // The token comes first, as the client carries it in the settings request below. A lifetime
    // that cannot be read throws here, is shown by the guard and ends the set-up with false.
    if (!printers_.guarded([this] {
            client_.set_token(authhub_.token());
            refresh_failures_ = 0;
            start_token_refresh();
        })) {
        co_return false;
    }
    std::optional<Json> settings;
    std::exception_ptr failure;
    try {
        auto calling = on_pool([this] { return client_.voice_conversion_settings(); });
        settings = co_await calling;
    } catch (const platform::CallDropped&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Another operation may have selected its printer meanwhile.
    select_printer();
    // The failure kept from the pool is thrown inside the guard, where it becomes a message.
    // rethrow_service_failure() does not return, so settings holds a value when it is read. The
    // user name is set last, once the steps before it have succeeded.
    co_return printers_.guarded([&] {
        if (failure) {
            rethrow_service_failure(failure);
        }
        voice_.set_service_settings(std::move(*settings));
        voice_.load_settings();
        devices_.choose_default_devices();
        devices_.define_device_settings_in();
        devices_.define_device_settings_out();
        set_username(QString::fromStdString(authhub_.username().value_or(std::string())));
    });
}

// Catches what the guard inside apply_start_settings() lets through, and also a failure of
// prepare_first_start_, so that the flow still sends its signal, with false. The caller must hold
// the facade.
QCoro::Task<bool> AccountFlows::run_start_settings()
{
    std::exception_ptr failure;
    try {
        auto setting_up = apply_start_settings();
        const bool set_up = co_await setting_up;
        if (set_up) {
            prepare_first_start_();
        }
        co_return set_up;
    } catch (const platform::CallDropped&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    printers_.show_init_client_info("Sign-in could not be completed: " + escaped_markup(text_of(failure)));
    co_return false;
}

void AccountFlows::start_token_refresh()
{
    expires_in_ = lifetime_of(authhub_.expiresIn());
    // Starting a running QTimer restarts it, so at most one refresh is pending, timed for the
    // newest token.
    token_refresher_.start(refresh_interval(*expires_in_));
}

void AccountFlows::refresh_token() noexcept
{
    try {
        // If the flow cannot even be started, the catch below arms the retry; without it the
        // single-shot timer would stay silent and the token would run out.
        runner_.start([this] { return refresh_flow(); });
    } catch (...) {
        report_refresh_failure(std::current_exception());
    }
}

QCoro::Task<> AccountFlows::refresh_flow()
{
    auto taking = take_hub();
    co_await taking;
    const HubHold hold(*this);
    if (!authhub_.logged()) {
        co_return; // signed out while it waited
    }
    auto refreshing = failure_on_pool([this] { authhub_.refresh_token(); });
    std::exception_ptr failure = (co_await refreshing).failure;
    if (!failure) {
        try {
            client_.set_token(authhub_.token());
            start_token_refresh();
            // Reset only after the new lifetime was accepted. A reply with an unusable lifetime
            // thus counts as one more failure, and the waits keep growing.
            refresh_failures_ = 0;
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    report_refresh_failure(failure);
}

void AccountFlows::report_refresh_failure(const std::exception_ptr& failure) noexcept
{
    // Read before the count goes up, so that the first failure waits the plain refresh_retry.
    const auto wait = refresh_retry_after(refresh_failures_);
    ++refresh_failures_;
    try {
        SPDLOG_LOGGER_ERROR(get_logger("application"), "Token refresh failed, trying again in {} s: {}",
            wait.count(), text_of(failure));
    } catch (...) {
        // Logging itself failed: the retry below still counts.
    }
    token_refresher_.start(wait);
}

// Doubles the wait for each earlier failure up to the limit. If refresh_retry were 30 s and the
// limit 300 s, the waits would be 30, 60, 120, 240 and then 300 s. The loop ends at the limit, so
// a long row of failures cannot overflow the value.
std::chrono::seconds AccountFlows::refresh_retry_after(int failures_in_a_row) noexcept
{
    std::chrono::seconds wait = refresh_retry;
    for (int failure = 0; failure < failures_in_a_row && wait < longest_refresh_retry; ++failure) {
        wait *= 2;
    }
    return std::min<std::chrono::seconds>(wait, longest_refresh_retry);
}

void AccountFlows::set_username(const QString& value)
{
    username_ = value;
    Q_EMIT usernameChanged(value);
}

void AccountFlows::start_google_flow(GoogleFlow flow)
{
    // One browser flow at a time; a further request is dropped until google_flow_ended() has
    // cleared the worker.
    if (google_worker_) {
        return;
    }
    // The worker only fetches the access token; the facade's state is
    // written here, on this thread, when the result arrives. A failure of
    // the browser flow is a result too, so that the page gets its answer.
    auto fetch = [this] {
        GoogleToken token;
        try {
            token.access_token = authhub_.google_access_token();
        } catch (...) {
            token.failure = text_of(std::current_exception());
        }
        return token;
    };
    auto hand_over = [this, flow](const GoogleToken& token) {
        // Queued with this object as context: the lambda runs later in this object's thread, and
        // Qt discards it if the object has been destroyed. The token is copied, as the reference
        // may not last that long.
        QMetaObject::invokeMethod(
            this, [this, flow, token] { google_flow_ended(flow, token); }, Qt::QueuedConnection);
    };
    google_worker_ = std::make_unique<auth::ThreadWithReturnValue<GoogleToken>>(std::move(fetch),
        std::move(hand_over), QStringLiteral("google-sign-in"), [this] { authhub_.cancel_google_sign_in(); });
    google_worker_->start();
}

void AccountFlows::google_flow_ended(GoogleFlow flow, const GoogleToken& token)
{
    // The worker posted this as its last step.
    if (google_worker_) {
        // The thread may still be on its way out after posting, so it is waited for before its
        // object is destroyed. The pointer is empty here if close() ran before this queued call
        // arrived.
        google_worker_->wait();
        google_worker_.reset();
    }
    if (!closed_) {
        // Straight to the runner: start_flow() would drop the result if another flow were busy,
        // and the page would wait for its answer in vain.
        runner_.start([this, flow, token] { return google_token_flow(flow, token); });
    }
}

QCoro::Task<> AccountFlows::google_token_flow(GoogleFlow flow, GoogleToken token)
{
    const bool sign_in = flow == GoogleFlow::sign_in;
    // Three outcomes: empty when there is no token or the exchange threw, which prints a message
    // below; false when the facade declined without throwing, which prints none here; true on
    // success. The signal turns empty into false.
    std::optional<bool> logged;
    {
        const BusyScope busy(*this);
        auto taking = take_hub();
        co_await taking;
        const HubHold hold(*this);
        if (token.access_token) {
            try {
                auto calling = on_pool([this, sign_in, access_token = *token.access_token] {
                    return sign_in ? authhub_.login_with_google_token(access_token)
                                   : authhub_.register_with_google_token(access_token);
                });
                logged = co_await calling;
            } catch (const platform::CallDropped&) {
                throw;
            } catch (...) {
                token.failure = text_of(std::current_exception());
            }
        }
    }
    if (!logged) {
        const std::string text = (sign_in ? "Google sign-in failed: " : "Google sign-up failed: ")
            + escaped_markup(token.failure);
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
    // Set before the worker is dealt with, so that a result it has already queued starts no new
    // flow.
    closed_ = true;
    if (!google_worker_) {
        return;
    }
    // The program closes: the browser wait ends now instead of at its time-out.
    google_worker_->cancel();
    if (!wait_for_end(*google_worker_, "Google sign-in worker")) {
        // Still in the browser flow: the thread object is left to the process's end.
        static_cast<void>(google_worker_.release());
        return;
    }
    google_worker_.reset();
}

} // namespace talvero::application
