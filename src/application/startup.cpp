/*
 * Runs the program from its process-wide settings to its exit code. start_program() wraps run()
 * and turns an exception into a message, a box and the code 1. run() lets a second instance leave
 * early, then builds the runner, backend, listener and QML engine as locals, whose reverse
 * destruction is the shutdown order. Once the first frame is on the screen, open_in_background()
 * starts the slow parts, and a failure there ends the event loop through a queued call.
 */
#include "application/startup.h"

#include "application/analytics_wiring.h"
#include "application/next_frame.h"
#include "application/page_resources.h"
#include "application/qt_message_handler.h"
#include "application/single_instance_guard.h"
#include "application/talvero_application.h"
#include "application/window_icon.h"
#include "client/analytics_listener.h"
#include "common/config.h"
#include "common/paths.h"
#include "common/resources.h"
#include "common/utils.h"
#include "common/version.h"
#include "platform/tasks/task_runner.h"
#include "platform/threads/thread_exit.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>

#include <exception>
#include <iostream>
#include <string>

namespace talvero::application {

namespace {

QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Read in the format that the resource's suffix names, without detection:
// a detecting reader loads every image plug-in (and the libraries they
// need) to ask each of them, even with the format given.
QIcon window_icon()
{
    const QString resource = q(window_icon_resource());
    QImageReader reader(resource, QFileInfo(resource).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QIcon icon;
    // Each image in the resource becomes one pixmap of the icon: with three sizes the loop reads
    // three times, then jumpToNextImage() returns false. An unreadable image is skipped, so the
    // icon may stay empty. QPixmap needs an application object, so callers create theirs first.
    do {
        const QImage image = reader.read();
        if (!image.isNull()) {
            icon.addPixmap(QPixmap::fromImage(image));
        }
    } while (reader.jumpToNextImage());
    return icon;
}

// Closes the runner while the objects that its operations use still live.
class RunnerClosing {
public:
    explicit RunnerClosing(platform::TaskRunner& runner)
        : runner_(runner)
    {
    }
    ~RunnerClosing() { runner_.close(); }
    RunnerClosing(const RunnerClosing&) = delete;
    RunnerClosing& operator=(const RunnerClosing&) = delete;
    RunnerClosing(RunnerClosing&&) = delete;
    RunnerClosing& operator=(RunnerClosing&&) = delete;

private:
    platform::TaskRunner& runner_;
};

// The second instance: a warning box, nothing else; its result is the exit code.
int show_already_running(int& argc, char** argv)
{
    const QApplication application(argc, argv);
    QApplication::setWindowIcon(window_icon());
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral(
        "The application is already running.\nYou can only run one instance of the application."));
    return box.exec();
}

// Started from a desktop menu, nobody reads the error output: the failure
// shows in a box as well, as the second instance's warning does.
void show_startup_failure(int& argc, char** argv, const std::string& text) noexcept
{
    try {
        const QApplication application(argc, argv);
        QApplication::setWindowIcon(window_icon());
        QMessageBox box;
        box.setIcon(QMessageBox::Critical);
        // Plain text keeps Qt from reading markup in the failure's description.
        box.setTextFormat(Qt::PlainText);
        box.setText(QString::fromStdString(text));
        box.exec();
    } catch (...) {
        std::cerr << "The start-up failure could not be shown in a box\n";
    }
}

int run(int& argc, char** argv, const StartupOptions& options)
{
    platform::keep_openssl_until_exit();
    platform::keep_created_files_private();
    add_av_libs_to_path();
    register_resources();
    register_page_resources();
    // Qt derives its default settings and data locations from these names, so they are set before
    // the backend is built.
    QCoreApplication::setOrganizationName(q(COMPANY_NAME));
    QCoreApplication::setOrganizationDomain(q(COMPANY_DOMAIN));
    QCoreApplication::setApplicationName(q(APP_NAME));

    const SingleInstanceGuard guard;
    if (guard.is_running()) {
        return show_already_running(argc, argv);
    }

    // Qt Quick Controls fixes its style when a page first imports it, so this must come before
    // engine.load().
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    qInstallMessageHandler(&qt_message_handler);
    const QGuiApplication application(argc, argv);
    QGuiApplication::setWindowIcon(window_icon());

    platform::TaskRunner runner;
    init_logging();
    SPDLOG_LOGGER_INFO(get_logger("application"), "{} {}", APP_NAME, APP_VERSION);
    TalveroApplication backend(runner);
    client::AnalyticsListener listener(analytics_sources(backend), runner);
    connect_analytics(backend, listener);
    // Declared after the backend and the listener and so destroyed before them: the runner closes
    // while both still exist. Moved above them, it would close the runner only after they had
    // gone.
    const RunnerClosing runner_closing(runner);

    QQmlApplicationEngine engine;
    // Set before load(), because the pages look these names up when their bindings are first
    // evaluated.
    engine.rootContext()->setContextProperty(QStringLiteral("backend"), &backend);
    engine.rootContext()->setContextProperty(QStringLiteral("user_credentials"), &backend.user_credentials());
    engine.load(options.root_page);

    // The shutdown request does not close the window, so it closes the
    // backend itself: no worker thread outlives the event loop.
    const auto update_check = client::get_updater(options.update_check(), [&backend] { backend.close(); });
    // load() does not throw for a broken page; it leaves no root object.
    if (engine.rootObjects().isEmpty()) {
        return -1;
    }
    if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst())) {
        after_next_frame(*window, backend, [&backend] { open_in_background(backend); });
    }
    return QGuiApplication::exec();
}

} // namespace

void open_in_background(TalveroApplication& backend)
{
    backend.client().warm_up_dtls();
    backend.audio_frontend().open_library_in_background([&backend](const std::exception_ptr& failure) {
        if (!failure) {
            return;
        }
        // The queued call runs on the backend's thread once its event loop handles it, where
        // exit() takes effect. It is dropped if the backend has been destroyed by then.
        QMetaObject::invokeMethod(
            &backend,
            [failure] {
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& error) {
                    std::cerr << "Start-up failed: " << error.what() << '\n';
                } catch (...) {
                    std::cerr << "Start-up failed\n";
                }
                // exec() then returns 1, which run() and start_program() pass on as the exit code.
                QCoreApplication::exit(1);
            },
            Qt::QueuedConnection);
    });
}

int start_program(int argc, char** argv, const StartupOptions& options)
{
    std::string text;
    try {
        return run(argc, argv, options);
    } catch (const std::exception& error) {
        text = std::string("Start-up failed: ") + error.what();
    } catch (...) {
        text = "Start-up failed";
    }
    std::cerr << text << '\n';
    // Unwinding has already destroyed run()'s application object. Qt permits only one at a time,
    // so the box can now create its own.
    show_startup_failure(argc, argv, text);
    return 1;
}

} // namespace talvero::application
