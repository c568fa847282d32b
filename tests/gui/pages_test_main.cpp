#include "opened_urls.h"
#include "stand_in_backend.h"
#include "stand_in_credentials.h"

#include "application/page_resources.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

namespace {

// Gives every test file's engine the program's resources and the two
// objects that start-up exposes to the pages, in their stand-in form, and
// keeps the system browser out of the tests.
class PagesSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable()
    {
        talvero::application::register_page_resources();
        opened_urls_ = std::make_unique<talvero::test::OpenedUrls>();
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->rootContext()->setContextProperty(
            QStringLiteral("backend"), new talvero::test::StandInBackend(engine));
        engine->rootContext()->setContextProperty(
            QStringLiteral("user_credentials"), new talvero::test::StandInCredentials(engine));
        engine->rootContext()->setContextProperty(QStringLiteral("opened_urls"), opened_urls_.get());
    }

    void cleanupTestCase() { opened_urls_.reset(); }

private:
    std::unique_ptr<talvero::test::OpenedUrls> opened_urls_;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(pages, PagesSetup)

#include "pages_test_main.moc"
