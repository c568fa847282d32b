#include "client/analytics_listener.h"

#include "common/utils.h"
#include "platform/http/session.h"
#include "temporary_folder.h"
#include "wait_for_task.h"

#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace talvero::client {
namespace {

const std::string service = "https://127.0.0.1:8443";

// The stand-in's record of the analytics events and its behaviour.
class EventRecord {
public:
    [[nodiscard]] Json events() { return control(Json::object()); }
    void clear() { control({{"clear", true}}); }
    void reply_to_next_start(int status, const std::string& body)
    {
        control({{"next_reply", {{"status", status}, {"body", body}}}});
    }
    void stall_every_event() { control({{"stalled", true}}); }

    [[nodiscard]] bool wait_for_count(std::size_t count)
    {
        return QTest::qWaitFor([&] { return events().size() >= count; }, 10000);
    }

private:
    Json control(const Json& request)
    {
        const http::Response reply = session_.post(service + "/test/events", http::Body::json(request));
        return parse_json(reply.body);
    }

    http::Session session_;
};

std::string read_file(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fixture: made and destroyed by the test framework only.
// NOLINTNEXTLINE(cppcoreguidelines-special-member-functions,cppcoreguidelines-virtual-class-destructor)
class AnalyticsListenerTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        log_folder = new test::TemporaryFolder;
        init_logging(log_folder->path());
    }
    static void TearDownTestSuite()
    {
        delete log_folder;
        log_folder = nullptr;
    }

    AnalyticsListenerTest() { record.clear(); }
    ~AnalyticsListenerTest() override
    {
        runner.close();
        record.clear();
    }

    [[nodiscard]] static std::string log() { return read_file(log_folder->path() / "talvero.log"); }

    [[nodiscard]] std::string app_body() const
    {
        return R"({"platform": ")" + listener.platform() + R"(", "app_version": "0.1.0.0"})";
    }

    // The suite's log folder, made once in SetUpTestSuite.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
    static inline test::TemporaryFolder* log_folder = nullptr;
    EventRecord record;
    std::optional<std::string> token = "id-token-1";
    ConversionSettings settings{
        .conversion_type = "convert_whisper",
        .hear_myself = true,
        .language = "english",
        .gender = "female",
        .voice = "ava",
        .input_device = "* Microphone (USB)",
        .output_device = "  Speakers",
    };
    platform::TaskRunner runner;
    AnalyticsListener listener{
        {.token = [this] { return token; }, .conversion_settings = [this] { return settings; }}, runner,
        service + "/events"};
};

TEST_F(AnalyticsListenerTest, SendsTheFourEventsWithTheirExactBodiesAndTheCurrentToken)
{
    listener.on_login(true);
    ASSERT_TRUE(record.wait_for_count(1));
    token = "id-token-2";
    listener.on_sign_up(true);
    ASSERT_TRUE(record.wait_for_count(2));
    record.reply_to_next_start(200, R"("abc")"); // a bare JSON string
    test::wait_for(listener.start_conversion_event());
    EXPECT_EQ(listener.session_id(), "abc");
    test::wait_for(listener.stop_conversion_event());

    const Json events = record.events();
    ASSERT_EQ(events.size(), 4U);
    const std::vector<std::array<std::string, 4>> expected{
        {"POST", "/events/login", "Bearer id-token-1", app_body()},
        {"POST", "/events/signup", "Bearer id-token-2", app_body()},
        {"POST", "/events/conversion", "Bearer id-token-2",
            R"({"platform": ")" + listener.platform()
                + R"(", "app_version": "0.1.0.0", "conversion_type": "convert_whisper", "hear_myself": true, )"
                  R"("language": "english", "gender": "female", "voice": "ava", )"
                  R"x("input_device": "* Microphone (USB)", "output_device": "  Speakers"})x"},
        {"PATCH", "/events/conversion", "Bearer id-token-2", R"({"session_id": "abc"})"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i]["method"], expected[i][0]);
        EXPECT_EQ(events[i]["path"], expected[i][1]);
        EXPECT_EQ(events[i]["authorization"], expected[i][2]);
        EXPECT_EQ(events[i]["rawBody"], expected[i][3]);
    }

    const std::string text = log();
    EXPECT_NE(text.find("LogIn event, app version: 0.1.0.0, platform: " + listener.platform() + '\n'),
        std::string::npos);
    EXPECT_NE(
        text.find("Start conversion event, app version: 0.1.0.0, platform: " + listener.platform()
            + ", conversion_type: convert_whisper hear myself: True, language: english, gender: female, "
              "voice: ava, input device: * Microphone (USB), output device:   Speakers\n"),
        std::string::npos);
    EXPECT_NE(text.find("Current session id: abc\n"), std::string::npos);
    EXPECT_NE(text.find("Stop conversion event\n"), std::string::npos);
}

TEST_F(AnalyticsListenerTest, ASessionIdWithALineBreakCannotForgeALogLine)
{
    const std::string forged = "2099-01-01 00:00:00,000 - INFO - application:1 - forged line";
    record.reply_to_next_start(200, to_wire_json(Json("x\n" + forged)));
    test::wait_for(listener.start_conversion_event());
    ASSERT_EQ(listener.session_id(), "x\n" + forged);
    const std::string text = log();
    EXPECT_NE(text.find("Current session id: x\\n" + forged + '\n'), std::string::npos) << text;
    EXPECT_EQ(text.find('\n' + forged), std::string::npos) << text;
}

TEST_F(AnalyticsListenerTest, FailedSignInsAndSignUpsAreLoggedAndSendNothing)
{
    listener.on_login(false);
    listener.on_sign_up(false);
    listener.on_login(true);
    ASSERT_TRUE(record.wait_for_count(1));
    test::wait_for(listener.signup_event(true));
    const Json events = record.events();
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0]["path"], "/events/login");
    EXPECT_EQ(events[1]["path"], "/events/signup");
    const std::string text = log();
    EXPECT_NE(text.find("LogIn event failure\n"), std::string::npos);
    EXPECT_NE(text.find("SignUp event failure\n"), std::string::npos);
}

TEST_F(AnalyticsListenerTest, AStopBeforeAnyStartSendsAnEmptySessionId)
{
    test::wait_for(listener.stop_conversion_event());
    const Json events = record.events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0]["rawBody"], R"({"session_id": ""})");
}

struct FailedStart {
    const char* name;
    int status;
    std::string body;
};

void PrintTo(const FailedStart& start, std::ostream* out)
{
    *out << start.name;
}

class FailedStartTest : public AnalyticsListenerTest, public testing::WithParamInterface<FailedStart> { };

TEST_P(FailedStartTest, KeepsThePreviousSessionId)
{
    record.reply_to_next_start(200, R"({"id": 7})");
    test::wait_for(listener.start_conversion_event());
    record.reply_to_next_start(GetParam().status, GetParam().body);
    test::wait_for(listener.start_conversion_event());
    test::wait_for(listener.stop_conversion_event());

    const Json events = record.events();
    ASSERT_EQ(events.size(), 3U);
    EXPECT_EQ(events[2]["rawBody"], R"({"session_id": {"id": 7}})");
    EXPECT_NE(log().find("Current session id: {\"id\":7}\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Analytics, FailedStartTest,
    testing::Values(FailedStart{"server_error", 500, R"("second")"}, FailedStart{"not_json", 200, "second"},
        FailedStart{"too_deep", 200, std::string(100, '[') + std::string(100, ']')}),
    [](const testing::TestParamInfo<FailedStart>& param) { return std::string(param.param.name); });

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

TEST_F(AnalyticsListenerTest, WithoutAConnectionEachEventLogsItsLineAndOneError)
{
    // Port 9 (discard) has no listener on loopback: the connection is refused.
    AnalyticsListener unreachable({.token = [] { return std::optional<std::string>(); },
                                      .conversion_settings = [this] { return settings; }},
        runner, "https://127.0.0.1:9/events");
    const std::string before = log();
    test::wait_for(unreachable.login_event(true));
    test::wait_for(unreachable.start_conversion_event());
    test::wait_for(unreachable.stop_conversion_event());
    const std::string after = log();
    // Each event's own line and one error line: the start's and the stop's share a path.
    const std::vector<std::pair<std::string, std::size_t>> added_lines{
        {"LogIn event, app version: ", 1},
        {"Start conversion event, app version: ", 1},
        {"Stop conversion event\n", 1},
        {"Event /login failed: ", 1},
        {"Event /conversion failed: ", 2},
    };
    for (const auto& [line, count] : added_lines) {
        EXPECT_EQ(count_of(after, line) - count_of(before, line), count) << line;
    }
    EXPECT_EQ(unreachable.session_id(), "");
}

TEST_F(AnalyticsListenerTest, AServiceThatDoesNotAnswerNeverHoldsTheGuiThread)
{
    record.stall_every_event();
    bool finished = false;
    runner.start([&]() -> QCoro::Task<> {
        auto starting = listener.start_conversion_event();
        co_await starting;
        finished = true;
    });
    // start() returned, and the GUI thread's event loop runs on, while the
    // request waits for its reply.
    ASSERT_TRUE(record.wait_for_count(1));
    EXPECT_FALSE(finished);
    // The request gives up after its short time-out, so an exit never waits long for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
    EXPECT_EQ(listener.session_id(), "");
    EXPECT_NE(log().find("Event /conversion failed: "), std::string::npos);
}

} // namespace
} // namespace talvero::client
