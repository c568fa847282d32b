#pragma once

#include "common/json.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QThread;

namespace talvero {
class QtClient;
}

namespace talvero::auth {
class AuthorizationHub;
}

namespace talvero::application {

class DeviceSettings;
class PagePrinters;
class VoiceSettings;

// Sign-in, sign-up, e-mail verification, password reset, sign-out and
// deletion over the session facade; the set-up after each sign-in; and the
// refresh of the id token, which every holder of the token receives.
class AccountFlows final : public QObject {
    Q_OBJECT

public:
    // How long before the token's expiry it is refreshed, and how soon a
    // failed refresh is tried again.
    static constexpr std::chrono::minutes refresh_lead{5};
    static constexpr std::chrono::seconds refresh_retry{30};

    struct Parts {
        auth::AuthorizationHub& authhub;
        QtClient& client;
        VoiceSettings& voice;
        DeviceSettings& devices;
        PagePrinters& printers;
        // Ends a running microphone test before the account goes.
        std::function<void()> end_test;
    };

    explicit AccountFlows(Parts parts);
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
    bool apply_start_settings();
    // Runs on the refresh timer; never throws.
    void refresh_token() noexcept;
    // Ends the wait of a pending Google flow (the program closes).
    void close();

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

private:
    enum class GoogleFlow { sign_in, sign_up };

    void start_google_flow(GoogleFlow flow);
    void google_flow_ended(
        GoogleFlow flow, const std::optional<std::string>& access_token, const std::string& failure);
    // The set-up; a failure that the guard does not know is shown too, so
    // that the page always gets its answer.
    bool run_start_settings();
    [[nodiscard]] Json service_settings();
    void start_token_refresh();

    auth::AuthorizationHub& authhub_;
    QtClient& client_;
    VoiceSettings& voice_;
    DeviceSettings& devices_;
    PagePrinters& printers_;
    std::function<void()> end_test_;
    QTimer token_refresher_;
    std::optional<int> expires_in_;
    std::optional<QString> username_;
    std::unique_ptr<QThread> google_worker_;
};

} // namespace talvero::application
