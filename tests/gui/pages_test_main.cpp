#include "stand_in_backend.h"
#include "stand_in_credentials.h"

#include "common/resources.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

namespace {

// Gives every test file's engine the program's resources and the two
// objects that start-up exposes to the pages, in their stand-in form.
class PagesSetup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable() { talvero::register_resources(); }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->rootContext()->setContextProperty(
            QStringLiteral("backend"), new talvero::test::StandInBackend(engine));
        engine->rootContext()->setContextProperty(
            QStringLiteral("user_credentials"), new talvero::test::StandInCredentials(engine));
    }
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(pages, PagesSetup)

#include "pages_test_main.moc"
