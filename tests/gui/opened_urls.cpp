/*
 * Registers the object with QDesktopServices for both web schemes, collects each address handed
 * over as text in a list that grows until reset, and signals every change.
 */
#include "opened_urls.h"

#include "build_settings.h"

#include <QDesktopServices>

namespace talvero::test {

namespace {

QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

OpenedUrls::OpenedUrls()
{
    // Qt finds the handler by this name at run time, so renaming the slot still compiles.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
}

OpenedUrls::~OpenedUrls()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

QString OpenedUrls::terms_url()
{
    return q(build::terms_url);
}

QString OpenedUrls::privacy_url()
{
    return q(build::privacy_url);
}

void OpenedUrls::reset()
{
    urls_.clear();
    Q_EMIT urlsChanged();
}

void OpenedUrls::open(const QUrl& url)
{
    urls_.append(url.toString());
    Q_EMIT urlsChanged();
}

} // namespace talvero::test
