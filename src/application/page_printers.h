#pragma once

#include "auth/firebase_errors.h"
#include "common/falseonfail.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace spdlog {
class logger;
}

namespace talvero::application {

// The nine error printers of the pages: each logs its text at error level
// and emits its page's signal with the text as a centred paragraph. Also the
// object that the guard runs the backend's own operations on: `errors` and
// the printer that the operation selected.
//
// A printer called off the object's thread (by a request on the runner's
// pool, or the Google worker) holds its signal for deliver_held(), which runs
// queued and which a flow also calls when it resumes: the page receives the
// text before the flow's answer.
class PagePrinters final : public QObject {
    Q_OBJECT

public:
    PagePrinters();

    void show_client_info(const std::string& text);
    void show_init_client_info(const std::string& text);
    void show_login_info(const std::string& text);
    void show_signup_info(const std::string& text);
    void show_social_login_info(const std::string& text);
    void show_social_signup_info(const std::string& text);
    void show_reset_pwd_info(const std::string& text);
    void show_settings_info(const std::string& text);
    void show_delete_info(const std::string& text);

    // Emits the signals held for this thread, in their order.
    void deliver_held();
    // The pages go: texts from other threads are logged, and no more shown.
    void close() noexcept { closed_ = true; }

    // A printer of this object for the session facade or the guard.
    template <void (PagePrinters::*show)(const std::string&)> [[nodiscard]] ErrorPrinter printer()
    {
        return [this](const std::string& text) { (this->*show)(text); };
    }

    void set_error_printer(ErrorPrinter printer) { _show_error_info = std::move(printer); }

    // Runs `operation` under the guard with the selected printer; true when
    // it completed.
    template <std::invocable Operation> bool guarded(Operation&& operation)
    {
        return falseonfail(*this, std::forward<Operation>(operation));
    }

    // Read by the guard.
    std::optional<FirebaseErrors> errors;
    ErrorPrinter _show_error_info;

Q_SIGNALS:
    void clientError(const QString& text);
    void initClientError(const QString& text);
    void loginError(const QString& text);
    void signUpError(const QString& text);
    void socialLoginError(const QString& text);
    void socialSignUpError(const QString& text);
    void resetPasswordError(const QString& text);
    void settingsError(const QString& text);
    void deleteAccountError(const QString& text);

private:
    using Signal = void (PagePrinters::*)(const QString&);
    struct Held {
        Signal signal;
        QString text;
    };

    void print(const char* prefix, const std::string& text, Signal signal);

    std::shared_ptr<spdlog::logger> logger_;
    std::mutex held_mutex_;
    std::vector<Held> held_; // guarded by held_mutex_
    std::atomic<bool> closed_ = false;
};

// The text as the pages show it: a centred paragraph of rich text.
[[nodiscard]] QString paragraph(const std::string& text);

} // namespace talvero::application
