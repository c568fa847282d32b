#pragma once

#include "common/json.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace talvero {
class QtClient;
}

namespace talvero::auth {
class AuthorizationHub;
template <class Result> class ThreadWithReturnValue;
} // namespace talvero::auth

namespace talvero::platform {
class TaskRunner;
}

namespace talvero::application {

class DeviceSettings;
class PagePrinters;
class VoiceSettings;

// Sign-in, sign-up, e-mail verification, password reset, sign-out and
// deletion over the session facade; the set-up after each sign-in; and the
// refresh of the id token, which every holder of the token receives.
//
// Each request runs on the runner's pool and its flow resumes on the GUI
// thread. One flow of the pages runs at a time (busy() meanwhile); a second
// one asked for meanwhile is ignored. The facade serves one operation at a
// time: the refresh and the sign-out wait for the flow that holds it.
class AccountFlows final : public QObject {
    Q_OBJECT

public:
    // How long before the token's expiry it is refreshed, and how soon a
    // failed refresh is tried again: the wait doubles with each failure in a
    // row, up to the longest.
    static constexpr std::chrono::minutes refresh_lead{5};
    static constexpr std::chrono::seconds refresh_retry{30};
    static constexpr std::chrono::minutes longest_refresh_retry{5};

    struct Collaborators {
        platform::TaskRunner& runner;
        auth::AuthorizationHub& authhub;
        QtClient& client;
        VoiceSettings& voice;
        DeviceSettings& devices;
        PagePrinters& printers;
        // Ends a running microphone test before the account goes.
        std::function<void()> end_test;
        // Readies the first start, in the turn of a set-up that succeeded.
        std::function<void()> prepare_first_start;
        // Forgets the remembered credentials of a deleted account.
        std::function<void(const QString& username)> forget_credentials;
    };

    explicit AccountFlows(Collaborators collaborators);
    AccountFlows(const AccountFlows&) = delete;
    AccountFlows& operator=(const AccountFlows&) = delete;
    AccountFlows(AccountFlows&&) = delete;
    AccountFlows& operator=(AccountFlows&&) = delete;
    ~AccountFlows() override;

    void check_login(const QString& username, const QString& password);
    // A second Google flow while one is pending is ignored.
    void check_login_google();
    void check_login_google_impl(bool logged);
    void check_sign_up(const QString& user, const QString& password, const QString& confirm_password);
    void check_sign_up_google();
    void check_sign_up_google_impl(bool logged);
    void check_email_verified();
    void reset_password(const QString& user);
    void logout();
    void delete_user();

    // The post-sign-in set-up under the guard: true when every step finished.
    QCoro::Task<bool> apply_start_settings();
    // Runs on the refresh timer; never throws.
    void refresh_token() noexcept;
    // The program closes: a pending Google flow stops waiting, and the
    // results of the requests under way are dropped.
    void close();

    [[nodiscard]] bool busy() const noexcept { return running_flows_ > 0; }
    // No flow runs and nothing holds the facade.
    [[nodiscard]] bool idle() const noexcept { return !busy() && !hub_held_; }
    [[nodiscard]] QString username() const { return username_.value_or(QString()); }
    void set_username(const QString& value);
    [[nodiscard]] std::optional<int> expires_in() const noexcept { return expires_in_; }
    [[nodiscard]] const QTimer& token_refresher() const noexcept { return token_refresher_; }
    [[nodiscard]] bool google_flow_pending() const noexcept { return google_worker_ != nullptr; }

Q_SIGNALS:
    void loginGoogleFinished(bool logged);
    void signUpGoogleFinished(bool logged);
    void login(bool success);
    void signUp(bool success);
    void signUpGoogle(bool success);
    void emailVerified(bool verified);
    void deleteAccount();
    void resetPassword(bool success);
    void usernameChanged(const QString& value);
    void busyChanged(bool busy);
    // The facade is free again; for the operations that wait for it.
    void hubReleased();

private:
    enum class GoogleFlow { sign_in, sign_up };
    // What the browser flow left: the access token, or the failure's text.
    struct GoogleToken;
    class BusyScope;
    class HubHold;

    // Starts a flow of the pages unless one runs or the program closes.
    template <typename Flow> void start_flow(Flow flow);
    void count_flow(int change);
    // Returns once no other operation holds the facade; the caller then
    // holds it with a HubHold.
    QCoro::Task<> take_hub();
    template <std::invocable Work> [[nodiscard]] auto on_pool(Work work);
    // What a call without result left: its failure, or none.
    struct CallEnd {
        std::exception_ptr failure;
    };
    template <std::invocable Work> QCoro::Task<CallEnd> failure_on_pool(Work work);

    QCoro::Task<> login_flow(QString username, QString password);
    QCoro::Task<> google_set_up_flow(bool logged, GoogleFlow flow);
    QCoro::Task<> sign_up_flow(QString user, QString password);
    QCoro::Task<> email_check_flow();
    QCoro::Task<> reset_password_flow(QString user);
    QCoro::Task<> logout_flow();
    QCoro::Task<> delete_user_flow();
    QCoro::Task<> refresh_flow();
    QCoro::Task<> google_token_flow(GoogleFlow flow, GoogleToken token);
    void show_deletion_failure(const std::exception_ptr& failure);
    void report_refresh_failure(const std::exception_ptr& failure) noexcept;
    [[nodiscard]] static std::chrono::seconds refresh_retry_after(int failures_in_a_row) noexcept;

    void start_google_flow(GoogleFlow flow);
    void google_flow_ended(GoogleFlow flow, const GoogleToken& token);
    // The set-up; a failure that the guard does not know is shown too, so
    // that the page always gets its answer.
    QCoro::Task<bool> run_start_settings();
    void start_token_refresh();
    void sign_out_here();

    platform::TaskRunner& runner_;
    auth::AuthorizationHub& authhub_;
    QtClient& client_;
    VoiceSettings& voice_;
    DeviceSettings& devices_;
    PagePrinters& printers_;
    std::function<void()> end_test_;
    std::function<void()> prepare_first_start_;
    std::function<void(const QString&)> forget_credentials_;
    QTimer token_refresher_;
    int refresh_failures_ = 0; // in a row
    int running_flows_ = 0;
    bool hub_held_ = false;
    bool closed_ = false;
    std::optional<int> expires_in_;
    std::optional<QString> username_;
    std::unique_ptr<auth::ThreadWithReturnValue<GoogleToken>> google_worker_;
};

} // namespace talvero::application
