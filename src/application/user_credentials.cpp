/*
 * Remembers one user name in the settings and keeps passwords in a credential store, filed under a
 * fixed service name and the user name. Calls to the store go through one wrapper that turns
 * exceptions into a line of output, so callers see a failed read as nothing remembered and get no
 * sign of a failed write or delete. The two places are written separately and can disagree, which
 * load() settles by requiring both.
 */
#include "application/user_credentials.h"

#include "application/settings_writer.h"
#include "common/utils.h"

#include <QJSEngine>
#include <QSettings>

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

namespace talvero {
namespace {

const QString username_key = QStringLiteral("settings/username");

// Store failures go to standard output, not to the log. Their texts never
// hold a password.
void report_failure(std::string_view prefix, std::string_view text)
{
    std::cout << prefix << ' ' << text << std::endl;
}

// Runs `operation`; any failure is reported after `prefix` and goes no further.
template <typename Operation> void reporting_failures(std::string_view prefix, Operation&& operation) noexcept
{
    try {
        std::forward<Operation>(operation)();
    } catch (const std::exception& failure) {
        report_failure(prefix, failure.what());
    } catch (...) {
        report_failure(prefix, "unknown failure");
    }
}

void log_warning(const std::string& text)
{
    // Looked up once, at the first warning. The text is passed as an argument to a fixed format,
    // so braces inside it are not read as placeholders.
    static const auto logger = get_logger("application");
    SPDLOG_LOGGER_WARN(logger, "{}", text);
}

} // namespace

UserCredentials::UserCredentials(QSettings& settings_store)
    : UserCredentials(settings_store, credentials::make_system_credential_store())
{
}

UserCredentials::UserCredentials(
    QSettings& settings_store, std::unique_ptr<credentials::CredentialStore> store)
    : settings(settings_store)
    , store_(std::move(store))
    , layout_(*store_, &log_warning)
{
    // An engine may otherwise take ownership of a QObject without a parent once it is wrapped, as
    // delete_function() does, and garbage collection would then destroy an object that C++ still
    // owns.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

UserCredentials::~UserCredentials() = default;

QVariantList UserCredentials::load()
{
    const QString username = settings.value(username_key, QString()).toString();
    QString password;
    // Without a name there is no entry to ask for, so the store is not touched.
    if (!username.isEmpty()) {
        reporting_failures("Unable to load credentials. ", [&] {
            password = QString::fromStdU16String(
                layout_.get(keyring_service_name, username.toStdU16String()).value_or(std::u16string()));
        });
    }
    // A missing entry, an empty password and a failed read all leave the password empty. The name
    // alone is not handed out.
    if (username.isEmpty() || password.isEmpty()) {
        return {QString(), QString()};
    }
    return {username, password};
}

void UserCredentials::save(const QString& username, const QString& password)
{
    // Written outside the wrapper and before the password. If the store then fails, the name
    // stays, and load() gives two empty texts unless an older password for that name is found.
    application::write_setting(settings, username_key, username);
    reporting_failures("Unable to save credentials. ",
        [&] { layout_.set(keyring_service_name, username.toStdU16String(), password.toStdU16String()); });
}

void UserCredentials::remove(const QString& username)
{
    reporting_failures("Unable to delete credentials. ",
        [&] { layout_.remove(keyring_service_name, username.toStdU16String()); });
}

void UserCredentials::forget(const QString& username)
{
    remove(username);
    // With "ann" remembered, forget("bob") deletes bob's password but keeps "ann" in the settings.
    if (settings.value(username_key).toString() == username) {
        settings.remove(username_key);
    }
}

QJSValue UserCredentials::delete_function()
{
    // Null until an engine has wrapped this object.
    QJSEngine* engine = qjsEngine(this);
    if (engine == nullptr) {
        return {};
    }
    return engine->newQObject(this).property(QStringLiteral("remove"));
}

} // namespace talvero
