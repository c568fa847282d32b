#include "application/talvero_application.h"
#include "audio_rig.h"
#include "backend_support/backend_fixture.h"
#include "captured_error_output.h"
#include "client/qt_test_client.h"
#include "common/utils.h"
#include "platform/http/session.h"

#include <QSettings>
#include <QTest>

#include <spdlog/sinks/ringbuffer_sink.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace talvero::test {
namespace {

using Events = std::vector<std::string>;

// A signed-in backend on the rig's microphone and speakers, watching the
// streams that the audio front end creates.
class BackendConversion : public Backend {
protected:
    void SetUp() override
    {
        // The sink has to be in place before the sign-in, because the sign-in already creates
        // streams.
        watch_created_streams();
        ASSERT_NO_FATAL_FAILURE(sign_in());
        static_cast<void>(streams_created()); // built ahead of the first start
        // Both devices are chosen after the sign-in, so the streams it built for the default
        // devices do not fit and the first start has to build its own.
        backend->set_device_name_in(QString::fromUtf8(microphone_display_text));
        backend->set_device_name_out(QString::fromUtf8(speakers_display_text));
    }

    void watch_created_streams()
    {
        // With "%v" a line holds the bare message, so it begins with "Create " and not with a time
        // or a level.
        created->set_pattern("%v");
        get_logger("audio.frontend")->sinks().push_back(created);
    }

    void TearDown() override
    {
        // The sink is removed from the logger itself, which is looked up by name and can outlive
        // the fixture.
        auto& sinks = get_logger("audio.frontend")->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), created), sinks.end());
    }

    // The streams created since the last call: "ostream", "dstream", "istream".
    std::vector<std::string> streams_created()
    {
        std::vector<std::string> streams;
        for (const std::string& line : created->last_formatted()) {
            if (line.starts_with("Create ")) {
                // Takes the word between "Create " and the colon. For "Create dstream: ..." the
                // colon is at index 14, and 14 - 7 = 7 characters from index 7 on give "dstream".
                streams.push_back(line.substr(7, line.find(':') - 7));
            }
        }
        // A fresh ring buffer replaces the old one, so each call reports only what came after the
        // previous call. pop_back relies on the fixture's sink being the last one of this logger.
        created = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
        created->set_pattern("%v");
        auto& sinks = get_logger("audio.frontend")->sinks();
        sinks.pop_back();
        sinks.push_back(created);
        return streams;
    }

    // The assertion returns from this function only, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void warm_up()
    {
        backend->start();
        ASSERT_TRUE(events->wait_for("signalWarmedUp")) << testing::PrintToString(events->all());
    }

    // Holds the last 16 lines; with more than that between two calls of streams_created, the
    // earliest would be lost.
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> created
        = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
};

// The first start builds the output stream for the own voice and the duplex stream. Reading the
// flag while it is on does not mark a change, so the second start has nothing to rebuild.
TEST_F(BackendConversion, WithHearMyselfOnASecondStartReusesTheStreams)
{
    backend->set_hear_myself(true);
    events->clear();
    ASSERT_NO_FATAL_FAILURE(warm_up());
    EXPECT_EQ(streams_created(), (std::vector<std::string>{"ostream", "dstream"}));
    EXPECT_EQ(events->only({"signalStartConversion", "signalWarmedUp"}),
        (Events{"signalStartConversion()", "signalWarmedUp()"}));
    backend->stop();
    EXPECT_FALSE(backend->conversion().conversion_running());
    EXPECT_FALSE(backend->voice_settings_changed());
    EXPECT_TRUE(backend->hear_myself());

    events->clear();
    ASSERT_NO_FATAL_FAILURE(warm_up());
    EXPECT_TRUE(streams_created().empty());
    backend->stop();
    EXPECT_EQ(events->only({"signalStartConversion", "signalWarmedUp", "signalStopConversion"}),
        (Events{"signalStartConversion()", "signalWarmedUp()", "signalStopConversion()"}));
}

TEST_F(BackendConversion, WithHearMyselfOffAReadOfTheFlagDuringTheStartMakesEveryStartRebuild)
{
    // As the usage listener does inside the start's signal.
    QObject::connect(backend.get(), &application::TalveroApplication::signalStartConversion, backend.get(),
        [this] { static_cast<void>(backend->hear_myself()); });
    // Two runs are needed: the first would build "dstream" anyway because of the new devices, and
    // only the second shows that the read inside the signal forces a rebuild.
    for (int run = 0; run < 2; ++run) {
        ASSERT_NO_FATAL_FAILURE(warm_up());
        EXPECT_EQ(streams_created(), (std::vector<std::string>{"dstream"})) << "run " << run;
        backend->stop();
    }
}

// The microphone test uses an input and an output stream instead of the duplex one. It therefore
// leaves the restart flag set, and the next conversion has to build its "dstream" again and leave
// test mode.
TEST_F(BackendConversion, AMicrophoneTestBetweenTwoConversionsMakesTheNextStartRebuild)
{
    ASSERT_NO_FATAL_FAILURE(warm_up());
    backend->stop();
    // Discards the streams of the first conversion, so that the next check sees those of the
    // microphone test alone.
    static_cast<void>(streams_created());

    backend->start_test_devices();
    ASSERT_TRUE(events->wait_for("signalInputVoiceLevelChanged"));
    EXPECT_EQ(streams_created(), (std::vector<std::string>{"istream", "ostream"}));
    backend->stop_test_devices();
    ASSERT_NE(backend->conversion().test_client(), nullptr);
    EXPECT_TRUE(backend->conversion().test_client()->is_closed());
    EXPECT_TRUE(backend->voice_settings_changed());

    ASSERT_NO_FATAL_FAILURE(warm_up());
    EXPECT_EQ(streams_created(), (std::vector<std::string>{"dstream"}));
    EXPECT_EQ(backend->audio_frontend().test_mode(), false);
    backend->stop();
}

// One row: a change made between sign-in and first start, and the streams that this start must
// then build. An empty list means that the streams built by the sign-in are used as they are.
struct ChangeSinceSignIn {
    const char* name;
    std::function<void(application::TalveroApplication&)> change;
    std::vector<std::string> built_by_the_start;

    friend void PrintTo(const ChangeSinceSignIn& row, std::ostream* out) { *out << row.name; }
};

// Signed in on the host's default devices, whose streams the sign-in built
// ahead of the first start.
class FirstStartAfterSignIn : public BackendConversion,
                              public testing::WithParamInterface<ChangeSinceSignIn> {
protected:
    // Leaves out the device choice of the base fixture, which would itself force a rebuild and
    // hide the effect of the row's change.
    void SetUp() override
    {
        watch_created_streams();
        ASSERT_NO_FATAL_FAILURE(sign_in());
    }
};

TEST_P(FirstStartAfterSignIn, BuildsOnlyTheStreamsThatAChangeSinceTheSignInRequires)
{
    // This call also empties the record, so the one after warm_up reports the start's own streams.
    EXPECT_EQ(streams_created(), (std::vector<std::string>{"dstream"})) << "the sign-in's";
    GetParam().change(*backend);
    ASSERT_NO_FATAL_FAILURE(warm_up());
    EXPECT_EQ(streams_created(), GetParam().built_by_the_start);
    backend->stop();
}

// Without a change nothing is built. Another output device replaces the duplex stream, and "hear
// myself" adds an output stream and rebuilds the duplex one with it.
INSTANTIATE_TEST_SUITE_P(Changes, FirstStartAfterSignIn,
    testing::Values(ChangeSinceSignIn{"None", [](application::TalveroApplication&) {}, {}},
        ChangeSinceSignIn{"OutputDevice",
            [](application::TalveroApplication& backend) {
                backend.set_device_name_out(QString::fromUtf8(speakers_display_text));
            },
            {"dstream"}},
        ChangeSinceSignIn{"HearMyselfOn",
            [](application::TalveroApplication& backend) { backend.set_hear_myself(true); },
            {"ostream", "dstream"}}),
    [](const testing::TestParamInfo<ChangeSinceSignIn>& row) { return std::string(row.param.name); });

TEST_F(BackendConversion, ASecondTestEndsTheFirstOneBeforeItStarts)
{
    backend->start_test_devices();
    ASSERT_TRUE(events->wait_for("signalInputVoiceLevelChanged"));
    const QtTestClient* first = backend->conversion().test_client();
    backend->start_test_devices();
    const QtTestClient* second = backend->conversion().test_client();
    EXPECT_NE(second, first);
    EXPECT_TRUE(backend->conversion().test_running());
    // The first test's last levels may still be on their way to this thread:
    // only the second one's count.
    int second_levels = 0;
    // The context object makes the lambda run on this thread, where second_levels can be changed
    // without a lock. Declared after the counter, it is destroyed first, which cuts the connection
    // before second_levels goes away.
    const QObject counter;
    QObject::connect(second, &QtTestClient::signalInputVoiceLevelChanged, &counter, [&] { ++second_levels; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return second_levels > 0; }, 30000));
    backend->logout();
    settle();
    EXPECT_FALSE(backend->conversion().test_running()) << "a sign-out ends the test";
}

// A stop that reaches the audio front end before the test's thread has asked
// for its first block still ends the test: no stream is started after it.
TEST_F(BackendConversion, AMicrophoneTestStoppedAtOnceStartsNoStreamAfterTheStop)
{
    const CapturedErrorOutput error_output;
    // Whether the stop overtakes the test's thread depends on timing, so ten rounds give the race
    // more chances to occur.
    for (int round = 0; round < 10; ++round) {
        backend->start_test_devices();
        backend->stop_test_devices();
    }
    // A stream started after its stop would show up as error output, so nothing at all may have
    // been written.
    EXPECT_EQ(error_output.text(), "");
    using enum audio::StreamState;
    EXPECT_EQ(backend->audio_frontend().stream_states().input, closed);
}

// Closing ends the conversion without signalStopConversion, unlike stop, and still saves the voice
// as a sign-out does.
TEST_F(BackendConversion, ClosingDuringAConversionEndsItWithoutTheStopSignalAndSavesTheSettings)
{
    backend->set_voice(QStringLiteral("clara"));
    ASSERT_NO_FATAL_FAILURE(warm_up());
    backend->close();
    EXPECT_FALSE(backend->conversion().conversion_running());
    EXPECT_TRUE(events->only({"signalStopConversion"}).empty());
    EXPECT_EQ(QSettings().value(QStringLiteral("settings/voice")).toString(), QStringLiteral("clara"));
}

TEST_F(BackendConversion, ClosingDuringAMicrophoneTestEndsTheTest)
{
    backend->start_test_devices();
    ASSERT_TRUE(events->wait_for("signalInputVoiceLevelChanged"));
    backend->close();
    EXPECT_FALSE(backend->conversion().test_running());
}

// signalStartConversion comes before the devices are opened, so the page sees a start followed by
// the error. "  Unplugged" loses its two leading characters and gains the host API, which gives
// 'Unplugged, ALSA' in the text.
TEST_F(BackendConversion, ADeviceThatVanishedSinceTheSignInGivesItsTextOnTheMainPage)
{
    backend->set_device_name_out(QStringLiteral("  Unplugged"));
    events->clear();
    backend->start();
    EXPECT_EQ(events->only({"signalStartConversion", "signalClientError"}),
        (Events{"signalStartConversion()",
            "signalClientError(" + paragraph("No output device matching 'Unplugged, ALSA'") + ")"}));
    EXPECT_FALSE(backend->conversion().conversion_running());

    backend->set_device_name_out(QString::fromUtf8(speakers_display_text));
    ASSERT_NO_FATAL_FAILURE(warm_up()) << "the next start builds the streams again";
    backend->stop();
}

// Makes the stand-in service treat this backend's sessions as `behaviour` says.
void serve_sessions(application::TalveroApplication& backend, Json behaviour)
{
    // The token tells the service whose sessions the behaviour applies to. The backend must be
    // signed in, since the optional is dereferenced without a check.
    behaviour["token"] = *backend.authhub().token();
    http::Session session;
    ASSERT_EQ(session
                  .post("https://" + std::string(build::service_host) + "/test/signalling",
                      http::Body::json(behaviour))
                  .status,
        200);
}

// The service closes the session with a code and a reason. The page has to get the error before
// the stop, and the running state may end a little after the signal, hence the wait at the end.
TEST_F(BackendConversion, AClientErrorReachesThePagesBeforeTheStopThatItCauses)
{
    ASSERT_NO_FATAL_FAILURE(
        serve_sessions(*backend, Json{{"mode", "close"}, {"code", 4000}, {"reason", "refused by the test"}}));
    events->clear();
    backend->start();
    ASSERT_TRUE(events->wait_for("signalStopConversion"));
    const Events order = events->only({"signalClientError", "signalStopConversion"});
    ASSERT_EQ(order.size(), 2U);
    EXPECT_TRUE(order[0].starts_with("signalClientError(")) << order[0];
    EXPECT_EQ(order[1], "signalStopConversion()");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backend->conversion().conversion_running(); }));
}

// The reason comes from the service and is shown on a page that renders markup. Its own "<", ">"
// and "&" must arrive escaped, so that "<b>" is displayed as text and not applied.
TEST_F(BackendConversion, AClientErrorIsShownAsTextNotAsMarkup)
{
    ASSERT_NO_FATAL_FAILURE(serve_sessions(
        *backend, Json{{"mode", "close"}, {"code", 4000}, {"reason", "<b>busy</b> & <a href=x>y</a>"}}));
    events->clear();
    backend->start();
    ASSERT_TRUE(events->wait_for("signalClientError"));
    EXPECT_EQ(events->only({"signalClientError"}),
        (Events{"signalClientError(&lt;b&gt;busy&lt;/b&gt; &amp; &lt;a href=x&gt;y&lt;/a&gt;)"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backend->conversion().conversion_running(); }));
}

TEST_F(BackendConversion, AClientErrorShownOnThePageIsAlsoLogged)
{
    // A sink for this test alone, on the "application" logger. The pattern "%l %v" puts the level
    // before the message, so the check below covers both.
    const auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
    lines->set_pattern("%l %v");
    get_logger("application")->sinks().push_back(lines);
    ASSERT_NO_FATAL_FAILURE(
        serve_sessions(*backend, Json{{"mode", "close"}, {"code", 4000}, {"reason", "service busy"}}));
    backend->start();
    ASSERT_TRUE(events->wait_for("signalClientError"));
    auto& sinks = get_logger("application")->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), lines), sinks.end());
    const auto shown = events->only({"signalClientError"});
    ASSERT_EQ(shown.size(), 1U);
    // Cuts out the text between the outer parentheses. For "signalClientError(x)" the first one is
    // at index 17 of 20 characters, so 20 - 17 - 2 = 1 character from index 18 is taken.
    const std::string text
        = shown[0].substr(shown[0].find('(') + 1, shown[0].size() - shown[0].find('(') - 2);
    // Exactly one line may carry the text, at level "error". Formatted lines keep their line end,
    // so the expected string has one too.
    EXPECT_TRUE(std::ranges::count(lines->last_formatted(), "error Show client info: " + text + "\n") == 1)
        << testing::PrintToString(lines->last_formatted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backend->conversion().conversion_running(); }));
}

// The service ends the first session after one second, without a call to stop. The second warm_up
// shows that such an end leaves the backend ready for another start.
TEST_F(BackendConversion, AfterTheServiceEndedTheSessionTheNextStartConvertsAgain)
{
    ASSERT_NO_FATAL_FAILURE(serve_sessions(*backend, Json{{"end_after_s", 1}}));
    events->clear();
    ASSERT_NO_FATAL_FAILURE(warm_up());
    // Waiting for the end matters: a start made while the first session still ran would not test a
    // restart.
    ASSERT_TRUE(events->wait_for("signalFinished"));
    events->clear();
    ASSERT_NO_FATAL_FAILURE(warm_up()) << "the start after the service's end ran no session";
    backend->stop();
    EXPECT_FALSE(backend->conversion().conversion_running());
}

} // namespace
} // namespace talvero::test
