// How Start answers in the program's own window: the real pages and backend
// in this process, against the stand-in services and on the audio rig, with
// a user signed up and signed in through the pages. For each of ROUNDS
// starts it prints one JSON line: the time from the click on Start to the
// first frame drawn after it (the busy state), to "Listening...", the GUI
// thread's longest stall in between, and, from the client's log, offer ->
// connected of that session. Run it with bench/run-start-response.
//   start_response_probe ROUNDS
#include "page_driver.h"

#include "application/next_frame.h"
#include "application/page_resources.h"
#include "application/qt_message_handler.h"
#include "application/startup.h"
#include "application/talvero_application.h"
#include "auth_support/stand_ins.h"
#include "auth_support/test_secrets.h"
#include "build_settings.h"
#include "common/config.h"
#include "common/resources.h"
#include "common/utils.h"
#include "platform/tasks/task_runner.h"
#include "temporary_folder.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace talvero;
using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The GUI thread's longest gap between two turns of its event loop, seen by
// a timer that asks for every millisecond.
class StallWatch {
public:
    StallWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            longest_ms_ = std::max(longest_ms_, ms_between(last_, now));
            last_ = now;
        });
    }
    void start()
    {
        longest_ms_ = 0;
        last_ = Clock::now();
        timer_.start();
    }
    double stop()
    {
        timer_.stop();
        return std::max(longest_ms_, ms_between(last_, Clock::now()));
    }

private:
    QTimer timer_;
    Clock::time_point last_;
    double longest_ms_ = 0;
};

// offer -> connected of the last session in the client's log, from its
// records' times ("HH:MM:SS,mmm"), in ms.
std::optional<double> offer_to_connected_ms(const std::filesystem::path& log)
{
    static const std::regex record(R"((\d\d):(\d\d):(\d\d),(\d\d\d) .*)");
    std::ifstream in(log);
    std::string line;
    double offer_at = -1; // none yet
    std::optional<double> setup;
    while (std::getline(in, line)) {
        std::smatch time;
        if (!std::regex_search(line, time, record)) {
            continue;
        }
        const double at = ((std::stod(time[1]) * 60 + std::stod(time[2])) * 60 + std::stod(time[3])) * 1000
            + std::stod(time[4]);
        if (line.find("pc.signalingState: have-local-offer") != std::string::npos) {
            offer_at = at;
        } else if (line.find("pc.connectionState: connected") != std::string::npos && offer_at >= 0) {
            setup = at - offer_at;
            offer_at = -1;
        }
    }
    return setup;
}

int run(int rounds)
{
    const test::TemporaryFolder folder;
    register_resources();
    application::register_page_resources();
    QCoreApplication::setOrganizationName(q(COMPANY_NAME));
    QCoreApplication::setOrganizationDomain(q(COMPANY_DOMAIN));
    QCoreApplication::setApplicationName(q(APP_NAME));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
        QString::fromStdString((folder.path() / "settings").string()));
    qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    qInstallMessageHandler(&application::qt_message_handler);
    init_logging(folder.path() / "log");
    test::identity_emulator::reset();

    platform::TaskRunner runner;
    application::TalveroApplication backend{
        runner, {std::string(build::service_host), folder.path() / "cache"}};
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("backend"), &backend);
    engine.rootContext()->setContextProperty(QStringLiteral("user_credentials"), &backend.user_credentials());
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Talvero/Stackview.qml")));
    auto* window = engine.rootObjects().isEmpty()
        ? nullptr
        : qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (window == nullptr || !QTest::qWaitForWindowExposed(window)) {
        throw std::runtime_error("no window");
    }
    // As start-up does once the first frame is shown.
    application::after_next_frame(*window, backend, [&backend] { application::open_in_background(backend); });
    const test::PageDriver pages(*window);

    // A user of this run, signed up and verified through the pages.
    const std::string email = "start." + std::to_string(::getpid()) + "@example.com";
    const QString password = QString::fromUtf8(test::account_password);
    if (!pages.wait_for_page(QStringLiteral("splash_screen")) || !pages.click(QStringLiteral("signUpLink"))
        || !pages.wait_for_page(QStringLiteral("sign_up_page"))
        || !pages.type_into(QStringLiteral("emailField"), QString::fromStdString(email))
        || !pages.type_into(QStringLiteral("passwordField"), password)
        || !pages.type_into(QStringLiteral("confirmField"), password)
        || !pages.click(QStringLiteral("consentBox")) || !pages.click(QStringLiteral("signUpButton"))
        || !pages.wait_for_page(QStringLiteral("verify_page"), 30s)) {
        throw std::runtime_error("signing up failed");
    }
    test::identity_emulator::verify_email(email);
    if (!pages.wait_for_page(QStringLiteral("starting_page"), 30s)) {
        throw std::runtime_error("the main page did not come");
    }

    // Drawn: the first frame swapped after a scene synchronised once the page
    // had turned busy (a frame under way at the click shows the page before).
    enum class Busy : int { waiting, shown, synchronised, drawn };
    std::atomic<Busy> busy = Busy::drawn;
    std::atomic<long long> drawn_ns = 0;
    QQuickItem* main_page = pages.page();
    QObject::connect(main_page, &QQuickItem::stateChanged, main_page, [&](const QString& state) {
        if (state == QStringLiteral("loading")) {
            busy = Busy::shown;
        }
    });
    QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window,
        [&] {
            Busy shown = Busy::shown;
            busy.compare_exchange_strong(shown, Busy::synchronised);
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            Busy synchronised = Busy::synchronised;
            if (busy.compare_exchange_strong(synchronised, Busy::drawn)) {
                drawn_ns = Clock::now().time_since_epoch().count();
            }
        },
        Qt::DirectConnection);
    StallWatch stalls;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        drawn_ns = 0;
        busy = Busy::waiting;
        stalls.start();
        const auto clicked = Clock::now();
        const bool took = pages.click(QStringLiteral("mainButton"));
        const bool listening = took
            && QTest::qWaitFor(
                [&] {
                    return pages.text_of(QStringLiteral("statusLabel")) == QStringLiteral("Listening...");
                },
                30000);
        const auto listening_at = Clock::now();
        const double stall_ms = stalls.stop();
        if (!listening) {
            std::fprintf(stderr, "round %d: no \"Listening...\": %s\n", round,
                qPrintable(pages.text_of(QStringLiteral("banner"))));
            ++failures;
            break;
        }
        if (!QTest::qWaitFor([&] { return busy == Busy::drawn; }, 1000)) {
            std::fprintf(stderr, "round %d: the busy state was never drawn\n", round);
        }
        const Clock::time_point drawn{Clock::duration(drawn_ns.load())};
        const auto setup_ms = offer_to_connected_ms(folder.path() / "log" / "talvero.log");
        std::printf("{\"start\": %d, \"click_to_busy_drawn_ms\": %.1f, \"start_to_listening_ms\": %.1f, "
                    "\"longest_gui_stall_ms\": %.1f, \"offer_to_connected_ms\": %s}\n",
            round, ms_between(clicked, drawn), ms_between(clicked, listening_at), stall_ms,
            setup_ms ? std::to_string(*setup_ms).c_str() : "null");
        std::fflush(stdout);
        if (!pages.click(QStringLiteral("mainButton"))
            || !QTest::qWaitFor(
                [&] {
                    return pages.text_of(QStringLiteral("statusLabel")) == QStringLiteral("Ready to start");
                },
                10000)) {
            ++failures;
            break;
        }
        QTest::qWait(500);
    }
    window->close();
    runner.close();
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const QGuiApplication application(argc, argv);
    try {
        return run(argc > 1 ? std::atoi(argv[1]) : 5);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "probe failed: %s\n", failure.what());
        return 1;
    }
}
