#include "client/updater.h"

#include "temporary_folder.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace talvero::client {
namespace {

// A file that doesn't exist yields an empty list, because the stream fails to open and the loop
// never starts.
std::vector<std::string> lines_of(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The update key as a text-mode read gives it: without carriage returns.
std::size_t key_size_with_line_feeds()
{
    QFile key(QStringLiteral(":/package/win/dsa_pub.pem"));
    EXPECT_TRUE(key.open(QIODevice::ReadOnly));
    return static_cast<std::size_t>(key.readAll().replace("\r\n", "\n").size());
}

// The order matters, since the tests compare whole lists. These lines come before the key is set,
// so they are also expected when the key is refused or missing.
const std::vector<std::string> configuration_calls{
    "win_sparkle_set_did_find_update_callback(callback)",
    "win_sparkle_set_error_callback(callback)",
    "win_sparkle_set_update_cancelled_callback(callback)",
    "win_sparkle_set_did_not_find_update_callback(callback)",
    "win_sparkle_set_shutdown_request_callback(callback)",
    "win_sparkle_set_appcast_url(https://updates.test/updates/win/appcast.xml)",
    "win_sparkle_set_app_details(TalveroAI, TalveroApp, 0.1.0.0)",
};

class UpdaterTest : public testing::Test {
protected:
    UpdaterTest()
    {
        qputenv("TALVERO_UPDATE_STAND_IN_RECORD", QByteArray::fromStdString(record_.string()));
        qunsetenv("TALVERO_UPDATE_STAND_IN_REPLY");
        qunsetenv("TALVERO_UPDATE_STAND_IN_TIMING");
        qunsetenv("TALVERO_UPDATE_STAND_IN_KEY");
    }

    [[nodiscard]] static UpdateCheckSettings settings()
    {
        return {
            .enabled = true,
            .library = TALVERO_UPDATE_STAND_IN,
            .appcast_url = "https://updates.test/updates/win/appcast.xml",
            .key_resource = QStringLiteral(":/package/win/dsa_pub.pem"),
        };
    }

    test::TemporaryFolder folder_;
    // Must stay declared after folder_, whose path its initializer reads.
    std::filesystem::path record_ = folder_.path() / "calls.txt";
};

TEST_F(UpdaterTest, ConfiguresTheLibraryInOrderStartsTheCheckAndCleansUpAtTheEnd)
{
    auto check = get_updater(settings(), {});
    ASSERT_NE(check, nullptr);
    std::vector<std::string> expected = configuration_calls;
    expected.push_back(
        "win_sparkle_set_dsa_pub_pem(" + std::to_string(key_size_with_line_feeds()) + " bytes) -> 1");
    expected.emplace_back("win_sparkle_init()");
    expected.emplace_back("win_sparkle_check_update_with_ui()");
    EXPECT_EQ(lines_of(record_), expected);

    check.reset();
    expected.emplace_back("win_sparkle_cleanup()");
    EXPECT_EQ(lines_of(record_), expected);
}

TEST_F(UpdaterTest, OutsideTheInstalledBuildNothingIsLoaded)
{
    UpdateCheckSettings disabled = settings();
    disabled.enabled = false;
    EXPECT_EQ(get_updater(disabled, {}), nullptr);
    // Stricter than comparing lines, which couldn't tell a missing file from an empty one.
    EXPECT_FALSE(std::filesystem::exists(record_));
}

struct UnusableLibrary {
    const char* name;
    std::filesystem::path library;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in its
// messages.
void PrintTo(const UnusableLibrary& unusable, std::ostream* out)
{
    *out << unusable.name;
}

class UnusableLibraryTest : public UpdaterTest, public testing::WithParamInterface<UnusableLibrary> { };

TEST_P(UnusableLibraryTest, SkipsTheCheck)
{
    UpdateCheckSettings unusable = settings();
    unusable.library = GetParam().library;
    EXPECT_EQ(get_updater(unusable, {}), nullptr);
    // For missing_function, the setters do exist in the library, so an empty record shows that
    // none was called before the lack of win_sparkle_cleanup was noticed.
    EXPECT_EQ(lines_of(record_), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Updater, UnusableLibraryTest,
    testing::Values(UnusableLibrary{"missing_file", "no-such-update-library.so"},
        UnusableLibrary{"missing_function", TALVERO_UPDATE_STAND_IN_WITHOUT_CLEANUP}),
    [](const testing::TestParamInfo<UnusableLibrary>& param) { return std::string(param.param.name); });

TEST_F(UpdaterTest, ARefusedKeyStartsNoCheck)
{
    qputenv("TALVERO_UPDATE_STAND_IN_KEY", "refuse");
    EXPECT_EQ(get_updater(settings(), {}), nullptr);
    std::vector<std::string> expected = configuration_calls;
    expected.push_back(
        "win_sparkle_set_dsa_pub_pem(" + std::to_string(key_size_with_line_feeds()) + " bytes) -> 0");
    // The list ends at "-> 0": neither init, check nor cleanup may follow a refused key.
    EXPECT_EQ(lines_of(record_), expected);
}

TEST_F(UpdaterTest, AMissingKeyStartsNoCheck)
{
    UpdateCheckSettings keyless = settings();
    keyless.key_resource = QStringLiteral(":/package/win/no_such_key.pem");
    EXPECT_EQ(get_updater(keyless, {}), nullptr);
    EXPECT_EQ(lines_of(record_), configuration_calls);
}

struct CallbackCase {
    const char* reply;
    const char* printed;
};

void PrintTo(const CallbackCase& callback, std::ostream* out)
{
    *out << callback.reply;
}

class UpdateCallbackTest : public UpdaterTest, public testing::WithParamInterface<CallbackCase> { };

TEST_P(UpdateCallbackTest, PrintsToStandardOutput)
{
    qputenv("TALVERO_UPDATE_STAND_IN_REPLY", GetParam().reply);
    // Makes the check join the reply thread, so the callback has printed before the capture ends.
    qputenv("TALVERO_UPDATE_STAND_IN_TIMING", "before-return");
    testing::internal::CaptureStdout();
    const auto check = get_updater(settings(), {});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), GetParam().printed);
    EXPECT_NE(check, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Updater, UpdateCallbackTest,
    testing::Values(CallbackCase{"found_update", "New Update Available\n"},
        CallbackCase{"error", "An error occurred\n"},
        CallbackCase{"cancelled", "Update was cancelled\nUpdater shut-down flag set\n"},
        CallbackCase{"no_update", "No update found\nUpdater shut-down flag set\n"}),
    [](const testing::TestParamInfo<CallbackCase>& param) { return std::string(param.param.reply); });

// before-return: the request arrives from the library's thread before the
// event loop runs; later: while it runs.
class ShutdownRequestTest : public UpdaterTest, public testing::WithParamInterface<const char*> { };

TEST_P(ShutdownRequestTest, ClosesThenEndsTheEventLoopWithZero)
{
    qputenv("TALVERO_UPDATE_STAND_IN_REPLY", "found_update,shutdown");
    qputenv("TALVERO_UPDATE_STAND_IN_TIMING", GetParam());
    bool closed_on_gui_thread = false;
    testing::internal::CaptureStdout();
    auto check = get_updater(settings(),
        [&] { closed_on_gui_thread = QThread::currentThread() == QCoreApplication::instance()->thread(); });
    ASSERT_NE(check, nullptr);
    // Ends a test whose request never arrives; a passing test never waits it out.
    QTimer::singleShot(std::chrono::seconds(20), [] { QCoreApplication::exit(7); });
    // 0 means the shutdown request ended the loop; 7 would mean the timer did.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(closed_on_gui_thread);
    EXPECT_EQ(
        testing::internal::GetCapturedStdout(), "New Update Available\nSafe to shutdown before installing\n");
    check.reset();
    EXPECT_EQ(lines_of(record_).back(), "win_sparkle_cleanup()");
}

TEST_F(UpdaterTest, ARepeatedShutdownRequestClosesOnce)
{
    qputenv("TALVERO_UPDATE_STAND_IN_REPLY", "shutdown,shutdown");
    // Both requests have been made by the time get_updater returns, before a loop runs.
    qputenv("TALVERO_UPDATE_STAND_IN_TIMING", "before-return");
    int closes = 0;
    testing::internal::CaptureStdout();
    const auto check = get_updater(settings(), [&] { ++closes; });
    QTimer::singleShot(std::chrono::seconds(20), [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // A second loop would end at once if the second request had been queued too.
    QTimer::singleShot(0, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QCoreApplication::exec(), 3);
    EXPECT_EQ(closes, 1);
    // Ends the capture, since GoogleTest allows only one at a time; the text itself isn't checked.
    static_cast<void>(testing::internal::GetCapturedStdout());
}

INSTANTIATE_TEST_SUITE_P(Updater, ShutdownRequestTest, testing::Values("before-return", "later"),
    [](const testing::TestParamInfo<const char*>& param) {
        // Test names can't contain a hyphen, so "before-return" becomes "before_return".
        return std::string(param.param) == "later" ? "later" : "before_return";
    });

} // namespace
} // namespace talvero::client
