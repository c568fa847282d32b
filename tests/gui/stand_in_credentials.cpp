#include "stand_in_credentials.h"

namespace talvero::test {

StandInCredentials::StandInCredentials(QObject* parent)
    : QObject(parent)
{
}

void StandInCredentials::reset()
{
    username_.clear();
    password_.clear();
    calls_.clear();
    Q_EMIT callsChanged();
}

QVariantList StandInCredentials::load()
{
    record(QStringLiteral("load()"));
    if (username_.isEmpty() || password_.isEmpty()) {
        return {QString(), QString()};
    }
    return {username_, password_};
}

void StandInCredentials::save(const QString& username, const QString& password)
{
    record(QStringLiteral("save(%1, %2)").arg(username, password));
    username_ = username;
    password_ = password;
}

void StandInCredentials::remove(const QString& username)
{
    record(QStringLiteral("remove(%1)").arg(username));
    if (username == username_) {
        password_.clear();
    }
}

void StandInCredentials::record(const QString& call)
{
    calls_.append(call);
    Q_EMIT callsChanged();
}

} // namespace talvero::test
