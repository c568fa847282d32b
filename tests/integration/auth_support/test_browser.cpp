/*
 * Stands in for the desktop browser: while a TestBrowser exists, Qt hands it each "http" URL and
 * open starts one Node process for it. The process gets the mode, the URL and the path of a page
 * file, through which the last page comes back to last_page. The processes run beside the test, so
 * last_page and the destructor wait for them first.
 */
#include "test_browser.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace talvero::test {

namespace {

QString mode_name(TestBrowser::Mode mode)
{
    switch (mode) {
    case TestBrowser::Mode::follow: return QStringLiteral("follow");
    case TestBrowser::Mode::preconnect: return QStringLiteral("preconnect");
    case TestBrowser::Mode::forge_state: return QStringLiteral("forge-state");
    case TestBrowser::Mode::deny: return QStringLiteral("deny");
    case TestBrowser::Mode::close: return QStringLiteral("close");
    }
    return QStringLiteral("follow");
}

} // namespace

TestBrowser::TestBrowser(Mode mode)
    : mode_(mode)
    , page_file_(QDir::temp().filePath(
          QStringLiteral("talvero-browser-page-") + QString::number(QCoreApplication::applicationPid())))
{
    // The name depends only on the process id, so a page left by an earlier TestBrowser of this
    // run would be read as this one's.
    QFile::remove(page_file_);
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
}

TestBrowser::~TestBrowser()
{
    // Unregistering comes first, so that no further URL starts a browser while the running ones
    // are awaited.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    for (const auto& browser : browsers_) {
        browser->waitForFinished();
    }
    QFile::remove(page_file_);
}

void TestBrowser::open(const QUrl& url)
{
    opened_.push_back(url.toString(QUrl::FullyEncoded).toStdString());
    auto browser = std::make_unique<QProcess>();
    browser->setProcessChannelMode(QProcess::ForwardedChannels);
    browser->start(QStringLiteral("node"),
        {QStringLiteral(TALVERO_SOURCE_DIR "/tests/integration/auth_support/test_browser.js"),
            mode_name(mode_), url.toString(QUrl::FullyEncoded), page_file_});
    browsers_.push_back(std::move(browser));
}

std::string TestBrowser::last_page()
{
    for (const auto& browser : browsers_) {
        browser->waitForFinished();
    }
    QFile page(page_file_);
    if (!page.open(QIODevice::ReadOnly)) {
        return {};
    }
    return page.readAll().toStdString();
}

} // namespace talvero::test
