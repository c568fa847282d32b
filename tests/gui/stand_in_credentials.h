#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace talvero::test {

// The remembered credentials as the pages see them, held in memory. Records
// every call so that a test sees what the sign-in page asked for.
class StandInCredentials : public QObject {
    Q_OBJECT
    // For the tests only.
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

public:
    explicit StandInCredentials(QObject* parent = nullptr);

    QStringList calls() const { return calls_; }

    // Forgets the calls and the remembered pair.
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void callsChanged();

public Q_SLOTS:
    QVariantList load();
    void save(const QString& username, const QString& password);
    void remove(const QString& username);

private:
    void record(const QString& call);

    QString username_;
    QString password_;
    QStringList calls_;
};

} // namespace talvero::test
