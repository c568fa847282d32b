#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace talvero::test {

// Takes the place of the system browser for web addresses: records what the
// pages open, next to the addresses that the build gave the pages.
class OpenedUrls : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList urls READ urls NOTIFY urlsChanged)
    Q_PROPERTY(QString terms_url READ terms_url CONSTANT)
    Q_PROPERTY(QString privacy_url READ privacy_url CONSTANT)

public:
    // Becomes the handler of "http" and "https" addresses until destroyed.
    OpenedUrls();
    ~OpenedUrls() override;
    OpenedUrls(const OpenedUrls&) = delete;
    OpenedUrls& operator=(const OpenedUrls&) = delete;
    OpenedUrls(OpenedUrls&&) = delete;
    OpenedUrls& operator=(OpenedUrls&&) = delete;

    QStringList urls() const { return urls_; }
    static QString terms_url();
    static QString privacy_url();

    Q_INVOKABLE void reset();

Q_SIGNALS:
    void urlsChanged();

public Q_SLOTS:
    void open(const QUrl& url);

private:
    QStringList urls_;
};

} // namespace talvero::test
