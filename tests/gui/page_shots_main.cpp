// Opens the window against the stand-in backend, plays one scene of
// Scenes.qml, and prints the window's X id once the page has settled, so
// that a script can take a picture of it. Runs until it is ended.
#include "stand_in_backend.h"
#include "stand_in_credentials.h"

#include "application/page_resources.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>

namespace {

int run(int argc, char** argv)
{
    // Must be set before the engine loads a page that uses Qt Quick Controls, because the style is
    // fixed once they are loaded.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    talvero::application::register_page_resources();
    QGuiApplication application(argc, argv);
    // Checked only after QGuiApplication has taken its own options out of argc: "page_shots
    // -platform xcb login" arrives here with argc 2 and the scene in argv[1].
    if (argc != 2) {
        std::cerr << "usage: page_shots SCENE\n";
        return 2;
    }

    QQmlApplicationEngine engine;
    talvero::test::StandInBackend backend;
    talvero::test::StandInCredentials credentials;
    engine.rootContext()->setContextProperty(QStringLiteral("backend"), &backend);
    engine.rootContext()->setContextProperty(QStringLiteral("user_credentials"), &credentials);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Talvero/Stackview.qml")));
    if (engine.rootObjects().isEmpty()) {
        return 1;
    }
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().front());
    auto* stack = window->findChild<QObject*>(QStringLiteral("mystackview"));

    QQmlComponent scenes_component(&engine, QUrl::fromLocalFile(QStringLiteral(TALVERO_SCENES_QML)));
    const std::unique_ptr<QObject> scenes(scenes_component.create());
    if (!scenes) {
        std::cerr << scenes_component.errorString().toStdString() << '\n';
        return 1;
    }
    QVariant played;
    // A QML function without type annotations takes and returns QVariant, so both arguments are
    // wrapped. If the call itself fails, `played` stays invalid, reads as false and ends in the
    // message below.
    QMetaObject::invokeMethod(scenes.get(), "play", Q_RETURN_ARG(QVariant, played),
        Q_ARG(QVariant, QVariant::fromValue(stack)), Q_ARG(QVariant, QString::fromLocal8Bit(argv[1])));
    if (!played.toBool()) {
        std::cerr << "unknown scene " << argv[1] << '\n';
        return 2;
    }

    // Settled: no transition running, and a frame drawn after that.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, window, [&] {
        if (stack->property("busy").toBool()) {
            return;
        }
        poll.stop();
        // Connected only once the stack is idle, so frames swapped during a transition are not
        // counted. The connection stays, and `printed` keeps later frames from repeating the id.
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [window] {
            static bool printed = false;
            if (!printed) {
                printed = true;
                std::printf("0x%llx\n", static_cast<unsigned long long>(window->winId()));
                // Standard output into a pipe is buffered, and the program runs on, so without the
                // flush the reader would wait for the id.
                std::fflush(stdout);
            }
        });
        // A still scene draws no new frame by itself; this requests the one that the handler above
        // waits for.
        window->update();
    });
    poll.start(50);
    return QGuiApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "page_shots: " << error.what() << '\n';
        return 1;
    } catch (...) {
        std::cerr << "page_shots: unknown failure\n";
        return 1;
    }
}
