/*
 * Checks, against a local test service, that signals emitted by the backend turn into HTTP
 * requests with the expected method, path, bearer token and body. Each test connects the listener
 * to the backend, emits one signal and then polls the service's record of events until something
 * shows up. That record lives in the service and outlasts a test, so the fixture clears it on
 * construction and again on destruction.
 */
#include "application/analytics_wiring.h"
#include "application/talvero_application.h"

#include "platform/http/session.h"
#include "platform/tasks/task_runner.h"
#include "temporary_folder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace talvero::application {
namespace {

const std::string service = "https://127.0.0.1:8443";

// With the default empty object this only reads the record; the fixture passes {"clear": true} to
// empty it. The parsed answer is used as an array of events.
Json recorded_events(const Json& control = Json::object())
{
    http::Session session;
    return parse_json(session.post(service + "/test/events", http::Body::json(control)).body);
}

struct SignalCase {
    const char* name;
    std::function<void(TalveroApplication&)> emit_signal;
    const char* method;
    const char* path;
};

void PrintTo(const SignalCase& signal, std::ostream* out)
{
    *out << signal.name;
}

// A fixture: made and destroyed by the test framework only.
// NOLINTNEXTLINE(cppcoreguidelines-special-member-functions,cppcoreguidelines-virtual-class-destructor)
class AnalyticsWiringTest : public testing::TestWithParam<SignalCase> {
protected:
    AnalyticsWiringTest() { recorded_events({{"clear", true}}); }
    ~AnalyticsWiringTest() override
    {
        // The runner is closed before the record is cleared, because an event sent after the clear
        // would be left for the next test.
        runner.close();
        recorded_events({{"clear", true}});
    }

    test::TemporaryFolder cache;
    // Declared before the backend and the listener, which are both built with it, so it is
    // destroyed after them.
    platform::TaskRunner runner;
    TalveroApplication backend{runner, {.address = "127.0.0.1:8443", .cache_folder = cache.path()}};
    client::AnalyticsListener listener{analytics_sources(backend), runner};
};

TEST_P(AnalyticsWiringTest, EachBackendSignalSendsItsEventWithTheClientsToken)
{
    backend.client().set_token("wired-token");
    connect_analytics(backend, listener);
    GetParam().emit_signal(backend);
    // qWaitFor keeps processing Qt events between polls, and gives up after 10 s.
    ASSERT_TRUE(QTest::qWaitFor([] { return !recorded_events().empty(); }, 10000));
    const Json events = recorded_events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0]["method"], GetParam().method);
    EXPECT_EQ(events[0]["path"], GetParam().path);
    EXPECT_EQ(events[0]["authorization"], "Bearer wired-token");
}

INSTANTIATE_TEST_SUITE_P(Analytics, AnalyticsWiringTest,
    testing::Values(SignalCase{"sign_in", [](TalveroApplication& b) { Q_EMIT b.signalLogin(true); }, "POST",
                        "/events/login"},
        SignalCase{
            "sign_up", [](TalveroApplication& b) { Q_EMIT b.signalSignUp(true); }, "POST", "/events/signup"},
        SignalCase{"google_sign_up", [](TalveroApplication& b) { Q_EMIT b.signalSignUpGoogle(true); }, "POST",
            "/events/signup"},
        SignalCase{"start", [](TalveroApplication& b) { Q_EMIT b.signalStartConversion(); }, "POST",
            "/events/conversion"},
        SignalCase{"stop", [](TalveroApplication& b) { Q_EMIT b.signalStopConversion(); }, "PATCH",
            "/events/conversion"}),
    [](const testing::TestParamInfo<SignalCase>& param) { return std::string(param.param.name); });

TEST_F(AnalyticsWiringTest, TheStartEventCarriesTheBackendsSettingsAtTheSignal)
{
    connect_analytics(backend, listener);
    Q_EMIT backend.signalStartConversion();
    ASSERT_TRUE(QTest::qWaitFor([] { return !recorded_events().empty(); }, 10000));
    const Json body = recorded_events()[0]["body"];
    // The expected settings are read from the backend after the event has arrived, so they must
    // not change in between.
    EXPECT_EQ(body["conversion_type"], backend.conversion_type().toStdString());
    EXPECT_EQ(body["hear_myself"], false);
    EXPECT_EQ(body["language"], backend.language().toStdString());
    EXPECT_EQ(body["input_device"], backend.device_name_in().toStdString());
    EXPECT_EQ(body["output_device"], backend.device_name_out().toStdString());
    EXPECT_EQ(body["app_version"], "0.1.0.0");
}

} // namespace
} // namespace talvero::application
