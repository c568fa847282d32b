#pragma once

#include "platform/credentials/credential_layout.h"
#include "platform/credentials/credential_store.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>
#include <string_view>

class QSettings;

namespace talvero {

// The user name and password that the sign-in page remembers with
// "Remember me": the user name in the settings, the password in the system's
// credential store. A failing store never reaches the pages: its text goes to
// standard output without the password, and nothing is remembered.
class UserCredentials : public QObject {
    Q_OBJECT
    // The pages call user_credentials.delete(username). C++ reserves the name,
    // so the property holds the `remove` slot as a function of the pages' engine.
    Q_PROPERTY(QJSValue delete READ delete_function CONSTANT)

public:
    // Over the system's credential store. Whoever creates the object owns it:
    // the pages' engine never deletes it.
    explicit UserCredentials(QSettings& settings);
    UserCredentials(QSettings& settings, std::unique_ptr<credentials::CredentialStore> store);
    ~UserCredentials() override;
    UserCredentials(const UserCredentials&) = delete;
    UserCredentials& operator=(const UserCredentials&) = delete;
    UserCredentials(UserCredentials&&) = delete;
    UserCredentials& operator=(UserCredentials&&) = delete;

public Q_SLOTS:
    // The remembered user name and password, or two empty texts.
    QVariantList load();
    void save(const QString& username, const QString& password);
    // Forgets the password of `username`; the user name stays in the settings.
    void remove(const QString& username);
    // Forgets `username` altogether: its password, and the user name when it
    // is the remembered one (the account is gone).
    void forget(const QString& username);

private:
    // The `remove` slot as a function of the engine that reads the property;
    // undefined outside an engine.
    QJSValue delete_function();

    static constexpr std::u16string_view keyring_service_name = u"system";

    QSettings& settings;
    std::unique_ptr<credentials::CredentialStore> store_;
    credentials::CredentialLayout layout_;
};

} // namespace talvero
