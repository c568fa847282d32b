#include "page_driver.h"

#include "application/analytics_wiring.h"
#include "application/page_resources.h"
#include "application/qt_message_handler.h"
#include "application/talvero_application.h"
#include "audio_rig.h"
#include "auth_support/stand_ins.h"
#include "auth_support/test_secrets.h"
#include "auth_support/verified_account.h"
#include "build_settings.h"
#include "chirp.h"
#include "client/analytics_listener.h"
#include "common/config.h"
#include "common/utils.h"
#include "eventually.h"
#include "platform/tasks/task_runner.h"
#include "temporary_folder.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace talvero::test {
namespace {

using namespace std::chrono_literals;

QString q(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// What start-up sets before the backend exists, with the settings and the
// log in a folder of the test.
struct ProgramSurroundings {
    explicit ProgramSurroundings(const std::filesystem::path& folder)
    {
        QCoreApplication::setOrganizationName(q(COMPANY_NAME));
        QCoreApplication::setOrganizationDomain(q(COMPANY_DOMAIN));
        QCoreApplication::setApplicationName(q(APP_NAME));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
            QString::fromStdString((folder / "settings").string()));
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
        qInstallMessageHandler(&application::qt_message_handler);
        init_logging(folder / "log");
        identity_emulator::reset();
    }
};

constexpr std::size_t sample_rate = 48000;

// A chirp every second, fed as the microphone for the whole test.
std::vector<std::int16_t> chirps_for(std::chrono::seconds length)
{
    const auto sweep = chirp();
    std::vector<std::int16_t> samples(static_cast<std::size_t>(length.count()) * sample_rate);
    for (std::size_t at = sample_rate / 4; at + sweep.size() < samples.size(); at += sample_rate) {
        std::ranges::copy(sweep, samples.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return samples;
}

// Noise scores below 0.02; the echo's decoding and re-encoding keep a chirp
// well above 0.3.
constexpr double chirp_found = 0.3;

// The program in this process as start-up builds it: the backend, the
// analytics listener and the real pages from the resources, against the
// stand-in services and on the audio rig's devices, which the microphone
// feed plays chirps into.
class Program : public testing::Test {
protected:
    Program()
    {
        application::connect_analytics(backend_, listener_);
        engine_.rootContext()->setContextProperty(QStringLiteral("backend"), &backend_);
        engine_.rootContext()->setContextProperty(
            QStringLiteral("user_credentials"), &backend_.user_credentials());
        application::register_page_resources();
        engine_.load(QUrl(QStringLiteral("qrc:/qt/qml/Talvero/Stackview.qml")));
        if (!engine_.rootObjects().isEmpty()) {
            window_ = qobject_cast<QQuickWindow*>(engine_.rootObjects().constFirst());
        }
    }

    void SetUp() override
    {
        ASSERT_NE(window_, nullptr) << "the root page made no window";
        window_->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        driver_.emplace(*window_);
    }

    void TearDown() override
    {
        // As the user closing the window: the page calls the backend's close.
        if (window_ != nullptr) {
            window_->close();
        }
        runner_.close();
    }

    // Whether the main page's status label comes to show `text`.
    [[nodiscard]] bool status_becomes(const QString& text, std::chrono::milliseconds limit) const
    {
        return QTest::qWaitFor([&] { return driver_->text_of(QStringLiteral("statusLabel")) == text; },
            static_cast<int>(limit.count()));
    }

    // Records the virtual device until a recording of three seconds carries
    // one of the microphone's chirps, or `limit` runs out; the best score.
    [[nodiscard]] double chirp_in_virtual_device(std::chrono::seconds limit) const
    {
        double best = 0;
        static_cast<void>(eventually(
            [&] {
                SinkRecording recording(virtual_sink, folder_.path());
                static_cast<void>(
                    QTest::qWaitFor([&] { return recording.samples_so_far() >= 3 * sample_rate; }, 10000));
                best = std::max(best, find_chirp(recording.finish()).correlation);
                return best > chirp_found;
            },
            limit));
        return best;
    }

    // Every test run signs up an address of its own: the emulator keeps the
    // e-mails it sent across wipes.
    const std::string email_ = "journey." + std::to_string(::getpid()) + "@example.com";
    TemporaryFolder folder_;
    const ProgramSurroundings surroundings_{folder_.path()};
    SinkPlayback microphone_{microphone_feed_sink, chirps_for(300s), folder_.path()};
    platform::TaskRunner runner_;
    application::TalveroApplication backend_{
        runner_, {std::string(build::service_host), folder_.path() / "cache"}};
    client::AnalyticsListener listener_{application::analytics_sources(backend_), runner_};
    QQmlApplicationEngine engine_;
    QQuickWindow* window_ = nullptr;
    std::optional<PageDriver> driver_;
};

TEST_F(Program, SignsUpVerifiesSignsInTestsTheMicrophoneConvertsAndSignsOut)
{
    const QString email = QString::fromStdString(email_);
    const QString password = QString::fromUtf8(account_password);
    PageDriver& pages = *driver_;
    ASSERT_TRUE(pages.wait_for_page(QStringLiteral("splash_screen")));

    // Sign up: the button follows the consent box and the three fields.
    ASSERT_TRUE(pages.click(QStringLiteral("signUpLink")));
    ASSERT_TRUE(pages.wait_for_page(QStringLiteral("sign_up_page")));
    ASSERT_TRUE(pages.type_into(QStringLiteral("emailField"), email));
    ASSERT_TRUE(pages.type_into(QStringLiteral("passwordField"), password));
    ASSERT_TRUE(pages.type_into(QStringLiteral("confirmField"), password));
    EXPECT_FALSE(pages.is_enabled(QStringLiteral("signUpButton"))) << "no consent yet";
    ASSERT_TRUE(pages.click(QStringLiteral("consentBox")));
    ASSERT_TRUE(pages.click(QStringLiteral("signUpButton")));
    ASSERT_TRUE(pages.wait_for_page(QStringLiteral("verify_page"), 30s))
        << pages.text_of(QStringLiteral("banner")).toStdString();
    EXPECT_TRUE(pages.text_of(QStringLiteral("helpLine2")).contains(email));

    // The verification link followed elsewhere: the page's polling finds it
    // (every 7 s) and signs the user in.
    identity_emulator::verify_email(email_);
    ASSERT_TRUE(pages.wait_for_page(QStringLiteral("starting_page"), 30s));
    EXPECT_EQ(backend_.username(), email);

    // Signing out returns to the sign-in page, where signing in with the
    // verified address opens the main page again under the address's title
    // (a wrong password first leaves its banner).
    ASSERT_TRUE(pages.click(QStringLiteral("logoutButton")));
    ASSERT_TRUE(pages.wait_for_page(QStringLiteral("splash_screen")));
    EXPECT_EQ(window_->title(), QStringLiteral("TalveroAI"));
    ASSERT_TRUE(pages.type_into(QStringLiteral("emailField"), email));
    ASSERT_TRUE(pages.type_into(QStringLiteral("passwordField"), password + QStringLiteral("wrong")));
    ASSERT_TRUE(pages.click(QStringLiteral("loginButton")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pages.text_of(QStringLiteral("banner"), "visible") == u"true"; }));
    ASSERT_TRUE(pages.type_into(QStringLiteral("passwordField"), password));
    ASSERT_TRUE(pages.click(QStringLiteral("loginButton")));
    ASSERT_TRUE(pages.wait_for_page(QStringLiteral("starting_page"), 30s))
        << pages.text_of(QStringLiteral("banner")).toStdString();
    EXPECT_EQ(window_->title(), email);
    EXPECT_EQ(pages.text_of(QStringLiteral("statusLabel")), QStringLiteral("Ready to start"));

    // Settings: the rig's microphone and speakers, then the microphone test,
    // whose level bar follows the fed chirps.
    ASSERT_TRUE(pages.click(QStringLiteral("settingsButton")));
    ASSERT_TRUE(pages.wait_for_page(QStringLiteral("second_page")));
    ASSERT_TRUE(pages.choose(QStringLiteral("inputBox"), QString::fromUtf8(microphone_display_text)));
    ASSERT_TRUE(pages.choose(QStringLiteral("outputBox"), QString::fromUtf8(speakers_display_text)));
    EXPECT_EQ(backend_.device_name_in(), QString::fromUtf8(microphone_display_text));
    EXPECT_EQ(backend_.device_name_out(), QString::fromUtf8(speakers_display_text));
    ASSERT_TRUE(pages.click(QStringLiteral("testButton")));
    EXPECT_EQ(pages.text_of(QStringLiteral("testButton")), QStringLiteral("Stop test"));
    EXPECT_FALSE(pages.is_enabled(QStringLiteral("backButton"))) << "leaving during a test";
    const auto level = [&] { return pages.text_of(QStringLiteral("levelBar"), "value").toDouble(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return level() > 0; }, 10000)) << "the level bar did not move";
    const double first_level = level();
    EXPECT_TRUE(QTest::qWaitFor([&] { return level() != first_level; }, 10000))
        << "the level bar stood still at " << first_level;
    ASSERT_TRUE(pages.click(QStringLiteral("testButton")));
    EXPECT_EQ(pages.text_of(QStringLiteral("testButton")), QStringLiteral("Test microphone"));
    ASSERT_TRUE(pages.click(QStringLiteral("backButton")));
    ASSERT_TRUE(pages.wait_for_page(QStringLiteral("starting_page")));

    // A conversion: "Listening..." once warmed up, and the microphone's
    // chirps come back from the service into the virtual device.
    ASSERT_TRUE(pages.click(QStringLiteral("mainButton")));
    ASSERT_TRUE(status_becomes(QStringLiteral("Listening..."), 60s))
        << pages.text_of(QStringLiteral("banner")).toStdString();
    EXPECT_EQ(pages.text_of(QStringLiteral("mainButton")), QStringLiteral("Stop"));
    EXPECT_GT(chirp_in_virtual_device(30s), chirp_found)
        << "the microphone's chirps are not in the virtual device's recording";
    ASSERT_TRUE(pages.click(QStringLiteral("mainButton")));
    EXPECT_TRUE(status_becomes(QStringLiteral("Ready to start"), 10s));
    EXPECT_EQ(pages.text_of(QStringLiteral("mainButton")), QStringLiteral("Start"));
    EXPECT_FALSE(backend_.conversion().conversion_running());

    // Signing out ends on the sign-in page with nobody signed in, and
    // without "Remember me" nothing there signs the user back in.
    ASSERT_TRUE(pages.click(QStringLiteral("logoutButton")));
    ASSERT_TRUE(pages.wait_for_page(QStringLiteral("splash_screen")));
    EXPECT_EQ(window_->title(), QStringLiteral("TalveroAI"));
    EXPECT_EQ(pages.text_of(QStringLiteral("emailField")), email);
    EXPECT_EQ(pages.text_of(QStringLiteral("passwordField")), QString());
    EXPECT_EQ(pages.text_of(QStringLiteral("banner"), "visible"), QStringLiteral("false"));
}

// Signs in an account of this test with "Remember me" and opens the
// deletion page.
void open_the_deletion_page(PageDriver& pages, const std::string& email)
{
    make_verified_account(email);
    ASSERT_TRUE(pages.wait_for_page(QStringLiteral("splash_screen")));
    ASSERT_TRUE(pages.click(QStringLiteral("rememberBox")));
    ASSERT_TRUE(pages.type_into(QStringLiteral("emailField"), QString::fromStdString(email)));
    ASSERT_TRUE(pages.type_into(QStringLiteral("passwordField"), QString::fromUtf8(account_password)));
    ASSERT_TRUE(pages.click(QStringLiteral("loginButton")));
    ASSERT_TRUE(pages.wait_for_page(QStringLiteral("starting_page"), 30s))
        << pages.text_of(QStringLiteral("banner")).toStdString();
    ASSERT_EQ(QSettings().value(QStringLiteral("settings/username")).toString().toStdString(), email);
    ASSERT_TRUE(pages.click(QStringLiteral("settingsButton")));
    ASSERT_TRUE(pages.wait_for_page(QStringLiteral("second_page")));
    ASSERT_TRUE(pages.click(QStringLiteral("deleteLink")));
    ASSERT_TRUE(pages.wait_for_page(QStringLiteral("delete_page")));
}

TEST_F(Program, ADeletedAccountLeavesNothingRememberedOnTheSignInPage)
{
    PageDriver& pages = *driver_;
    open_the_deletion_page(pages, email_);
    ASSERT_TRUE(pages.click(QStringLiteral("yesButton")));
    ASSERT_TRUE(pages.wait_for_page(QStringLiteral("splash_screen"), 30s));
    EXPECT_TRUE(pages.text_of(QStringLiteral("banner")).contains(u"Your account has been deleted"));
    EXPECT_EQ(pages.text_of(QStringLiteral("emailField")), QString());
    EXPECT_EQ(pages.text_of(QStringLiteral("passwordField")), QString());
    EXPECT_FALSE(QSettings().contains(QStringLiteral("settings/username")));
}

TEST_F(Program, AFailedDeletionIsShownOnTheDeletionPageWhichStays)
{
    PageDriver& pages = *driver_;
    open_the_deletion_page(pages, email_);
    identity_emulator::reset(); // the account is gone: the service refuses
    ASSERT_TRUE(pages.click(QStringLiteral("yesButton")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pages.text_of(QStringLiteral("banner"), "visible") == u"true"; }));
    EXPECT_TRUE(pages.text_of(QStringLiteral("banner")).contains(u"The account could not be deleted"))
        << pages.text_of(QStringLiteral("banner")).toStdString();
    EXPECT_EQ(pages.page()->objectName(), QStringLiteral("delete_page"));
    EXPECT_TRUE(backend_.authhub().logged());
}

} // namespace
} // namespace talvero::test
