/*
 * Signs in through the real pages while the service answers with texts that contain an image tag,
 * and checks that the banner shows the tag as text and that nothing is fetched for it. The tag
 * points at a loopback server owned by the test. Two independent witnesses look for a fetch: the
 * recorded requests of the QML engine and the connections waiting at that server. The fixture
 * builds settings, backend, engine and window in that order, and each table row supplies the
 * service address and the text to expect.
 */
#include "page_driver.h"

#include "application/page_resources.h"
#include "application/talvero_application.h"
#include "auth_support/stand_ins.h"
#include "auth_support/test_secrets.h"
#include "auth_support/verified_account.h"
#include "build_settings.h"
#include "common/config.h"
#include "common/json.h"
#include "common/utils.h"
#include "platform/tasks/task_runner.h"
#include "temporary_folder.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace talvero::test {
namespace {

QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string percent_encoded(const std::string& text)
{
    return QUrl::toPercentEncoding(q(text)).toStdString();
}

// Every address that the pages' engine is asked to load, from whichever
// thread it loads on.
class RecordedLoads {
public:
    void add(const QUrl& url)
    {
        const std::scoped_lock lock(mutex_);
        urls_.push_back(url);
    }
    [[nodiscard]] std::vector<QUrl> urls() const
    {
        // Returns a copy made under the lock, so the caller can walk the list while other threads
        // still add to it.
        const std::scoped_lock lock(mutex_);
        return urls_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<QUrl> urls_;
};

// Notes each request's address and then lets the base class carry it out, so loading works as
// usual and a request that later fails is recorded too.
class RecordingAccessManager final : public QNetworkAccessManager {
public:
    RecordingAccessManager(RecordedLoads& loads, QObject* parent)
        : QNetworkAccessManager(parent)
        , loads_(loads)
    {
    }

protected:
    QNetworkReply* createRequest(
        Operation operation, const QNetworkRequest& request, QIODevice* data) override
    {
        loads_.add(request.url());
        return QNetworkAccessManager::createRequest(operation, request, data);
    }

private:
    RecordedLoads& loads_;
};

// The engine may ask for managers from several threads, so each gets its own manager while all of
// them write to the one locked list.
class RecordingFactory final : public QQmlNetworkAccessManagerFactory {
public:
    explicit RecordingFactory(RecordedLoads& loads)
        : loads_(loads)
    {
    }
    QNetworkAccessManager* create(QObject* parent) override
    {
        return new RecordingAccessManager(loads_, parent);
    }

private:
    RecordedLoads& loads_;
};

// A loopback server that only counts who connects: the address that the
// hostile texts point at.
class LoopbackSink {
public:
    // No port is given, so the system picks a free one; image_tag() reads it back, which is why
    // listening has to start first.
    LoopbackSink() { EXPECT_TRUE(server_.listen(QHostAddress::LocalHost)); }

    [[nodiscard]] std::string image_tag() const
    {
        return "<img src='http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/x.png'>";
    }
    // Nothing accepts the connections, so one that arrived is still waiting when the test asks.
    [[nodiscard]] bool was_contacted() const { return server_.hasPendingConnections(); }

private:
    QTcpServer server_;
};

// How a hostile text reaches a page: the service address it is served at
// (under the stand-in's /test/reply route) and the page whose banner shows it.
struct HostileCase {
    const char* name;
    // The service's address for a hostile text.
    std::string (*service)(const std::string& hostile);
    // The text that the banner must show literally.
    std::string (*shown)(const std::string& hostile);
    // False when the banner is awaited straight after signing in; true when the test must first
    // open the settings page and press the speaker button.
    bool on_settings_page;
};

std::ostream& operator<<(std::ostream& out, const HostileCase& row)
{
    return out << row.name;
}

std::string stand_in()
{
    return std::string(build::service_host) + "/test/reply";
}

// The program's pages and backend as start-up makes them, against a service
// address that serves hostile texts, with its settings, cache and log in a
// folder of the test.
class HostileText : public testing::TestWithParam<HostileCase> {
protected:
    // The order matters: names and settings path come before the backend, because a QSettings
    // object takes them over when it is made, and factory and context properties come before
    // load(), so that the pages find them from their first binding on.
    HostileText()
    {
        QCoreApplication::setOrganizationName(q(COMPANY_NAME));
        QCoreApplication::setApplicationName(q(APP_NAME));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
            QString::fromStdString((folder_.path() / "settings").string()));
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        init_logging(folder_.path() / "log");
        identity_emulator::reset();
        // Built here and not as a plain member, since a member would be constructed before the
        // lines above have run.
        backend_.emplace(runner_,
            application::TalveroApplication::Endpoints{
                GetParam().service(sink_.image_tag()), folder_.path() / "cache"});
        engine_.setNetworkAccessManagerFactory(&factory_);
        engine_.rootContext()->setContextProperty(QStringLiteral("backend"), &*backend_);
        engine_.rootContext()->setContextProperty(
            QStringLiteral("user_credentials"), &backend_->user_credentials());
        application::register_page_resources();
        engine_.load(QUrl(QStringLiteral("qrc:/qt/qml/Talvero/Stackview.qml")));
        // If the page fails to load, window_ stays null and SetUp reports it.
        if (!engine_.rootObjects().isEmpty()) {
            window_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().constFirst());
        }
    }

    void SetUp() override
    {
        ASSERT_NE(window_, nullptr) << "the root page made no window";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        driver_.emplace(*window_);
        make_verified_account(email_);
    }

    // Runs even when SetUp failed, hence the null check.
    void TearDown() override
    {
        if (window_ != nullptr) {
            window_->close();
        }
        runner_.close();
    }

    void sign_in()
    {
        ASSERT_TRUE(driver_->wait_for_page(QStringLiteral("splash_screen")));
        ASSERT_TRUE(driver_->type_into(QStringLiteral("emailField"), q(email_)));
        ASSERT_TRUE(driver_->type_into(QStringLiteral("passwordField"), QString::fromUtf8(account_password)));
        ASSERT_TRUE(driver_->click(QStringLiteral("loginButton")));
    }

    // Waits for the banner and for a frame drawn after it, by which time the
    // page has laid the text out and asked for every resource it names.
    [[nodiscard]] QString shown_banner()
    {
        QSignalSpy frames(window_, &QQuickWindow::frameSwapped);
        if (!QTest::qWaitFor(
                [&] { return driver_->text_of(QStringLiteral("banner"), "visible") == u"true"; }, 30000)) {
            return {};
        }
        // Drops the frames swapped before the banner was seen, so that wait() can only be
        // satisfied by a later one; update() makes sure that one is drawn.
        frames.clear();
        window_->update();
        EXPECT_TRUE(frames.wait(10000));
        return driver_->text_of(QStringLiteral("banner"));
    }

    // Reads the banner as rich text, as a page would. An escaped "&lt;img" comes back as "<img",
    // whereas an unescaped tag becomes an image and its letters vanish from the plain text, so the
    // comparison fails.
    [[nodiscard]] static QString plain_text_of(const QString& rich_text)
    {
        QTextDocument document;
        document.setHtml(rich_text);
        return document.toPlainText();
    }

    // The process id keeps test processes that run at the same time on different accounts.
    const std::string email_ = "hostile." + std::to_string(::getpid()) + "@example.com";
    TemporaryFolder folder_;
    LoopbackSink sink_;
    RecordedLoads loads_;
    RecordingFactory factory_{loads_};
    platform::TaskRunner runner_;
    std::optional<application::TalveroApplication> backend_;
    // Declared after the backend and the factory, so it is destroyed before them: it holds plain
    // pointers to both and owns neither.
    QQmlApplicationEngine engine_;
    QQuickWindow* window_ = nullptr;
    std::optional<PageDriver> driver_;
};

TEST_P(HostileText, TheBannerShowsItLiterallyAndNothingIsFetched)
{
    sign_in();
    if (GetParam().on_settings_page) {
        ASSERT_TRUE(driver_->wait_for_page(QStringLiteral("starting_page"), std::chrono::seconds(30)));
        ASSERT_TRUE(driver_->click(QStringLiteral("settingsButton")));
        ASSERT_TRUE(driver_->wait_for_page(QStringLiteral("second_page")));
        ASSERT_TRUE(driver_->click(QStringLiteral("speakerButton")));
    }
    const QString banner = shown_banner();
    const std::string hostile = sink_.image_tag();
    EXPECT_TRUE(plain_text_of(banner).contains(q(GetParam().shown(hostile)))) << banner.toStdString();
    // Loads from qrc are expected, as the pages come from there; the prefix test covers https
    // along with http.
    for (const QUrl& url : loads_.urls()) {
        EXPECT_FALSE(url.scheme().startsWith(QStringLiteral("http"))) << url.toString().toStdString();
    }
    EXPECT_FALSE(sink_.was_contacted());
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileText,
    testing::Values(
        HostileCase{"ReasonPhraseOfARefusedSettingsReply",
            [](const std::string& hostile) { return stand_in() + "/403/" + percent_encoded(hostile) + "/-"; },
            [](const std::string& hostile) { return "403 Client Error: " + hostile; }, false},
        // An unterminated string: the parser's message quotes all of it.
        HostileCase{"ParserMessageQuotingTheReply",
            [](const std::string& hostile) {
                // The quote opens a JSON string that never ends, so the reply cannot be parsed.
                return stand_in() + "/200/-/" + percent_encoded('"' + hostile);
            },
            [](const std::string& hostile) { return hostile; }, false},
        HostileCase{"VoiceAndLanguageKeysOfAVoiceTemplate",
            [](const std::string& hostile) {
                // The voice names the same language key as the language entry, which ties the two
                // together. With T for the tag, the keys are lT and vT, and the banner must read
                // "Can't play lT_vT voice template".
                const Json settings{{"language", Json::array({{{"key", "l" + hostile}}})},
                    {"voice",
                        Json::array({{{"language", "l" + hostile}, {"label", "Hostile"},
                            {"key", "v" + hostile}, {"gender", "female"}}})}};
                return stand_in() + "/200/-/" + percent_encoded(settings.dump());
            },
            [](const std::string& hostile) {
                return "Can't play l" + hostile + "_v" + hostile + " voice template";
            },
            true}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace talvero::test
