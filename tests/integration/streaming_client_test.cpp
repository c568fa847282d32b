#include "common/exceptions.h"
#include "common/utils.h"
#include "process_resources.h"
#include "streaming_client_fixture.h"

#include <QTest>

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <iterator>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace talvero {
namespace {

using namespace std::chrono_literals;
using test::serve_token;
using test::service_host;
using test::StreamingClient;

TEST_F(StreamingClient, ServiceSettingsForceBothRatesTo48000)
{
    const Json settings = client_.voice_conversion_settings();
    ASSERT_EQ(settings.size(), 1U);
    const Json& reply = settings.at("convert_whisper");
    EXPECT_EQ(reply.at("input_sample_rate"), 48000);
    EXPECT_EQ(reply.at("output_sample_rate"), 48000);
    EXPECT_FALSE(reply.at("voice").empty());
    EXPECT_FALSE(reply.at("language").empty());
}

TEST_F(StreamingClient, ServiceSettingsWithABadTokenAreAStatusFailure)
{
    client_.set_token("not-a-token");
    try {
        (void)client_.voice_conversion_settings();
        FAIL() << "no failure";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.status(), 401);
    }
}

TEST_F(StreamingClient, StopWhileStreamingEndsQuietlyAndResetsTheClient)
{
    start();
    ASSERT_TRUE(log_.wait_for("warmed up"));
    EXPECT_EQ(client_.engine_state(), State::WARMED_UP);
    EXPECT_EQ(test::threads_named("capture"), 1U);
    std::this_thread::sleep_for(500ms);
    end();
    EXPECT_EQ(log_.events(), (std::vector<std::string>{"warmed up", "finished"}));
    EXPECT_EQ(client_.engine_state(), State::PENDING);
    EXPECT_EQ(test::threads_named("capture"), 0U) << "the microphone is still captured";
}

TEST_F(StreamingClient, MicrophoneThatCannotBeOpenedEndsTheSessionWithItsText)
{
    frontend_.set_in_device("  NoSuchMicrophone");
    start();
    ASSERT_TRUE(log_.wait_for("error")) << testing::PrintToString(log_.events());
    const auto events = log_.events();
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0], "finished");
    EXPECT_TRUE(events[1].starts_with("error: Cannot open the microphone \"NoSuchMicrophone\"")) << events[1];
}

// The waits for the service, short enough for a fault test: what each waits
// for comes within a few milliseconds on loopback.
SessionTimeouts short_wait_for(std::chrono::milliseconds SessionTimeouts::*wait)
{
    SessionTimeouts timeouts;
    timeouts.*wait = 500ms;
    return timeouts;
}

class UnreachablePeer : public StreamingClient {
protected:
    // Relayed through a TURN server that does not exist: the connection
    // can never be made.
    UnreachablePeer()
        : StreamingClient(
            webrtc::IceServers{std::nullopt, webrtc::TurnServer{"127.0.0.1:9", "talvero", "none"},
                webrtc::IceTransportPolicy::relay_only},
            service_host, short_wait_for(&SessionTimeouts::warm_up))
    {
    }
};

TEST_F(UnreachablePeer, PeerThatNeverConnectsIsConnectionFailed)
{
    start();
    ASSERT_TRUE(log_.wait_for("error")) << testing::PrintToString(log_.events());
    EXPECT_EQ(log_.events(), (std::vector<std::string>{"finished", "error: Connection failed"}));
}

class ImpatientClient : public StreamingClient {
protected:
    ImpatientClient()
        : StreamingClient(
            webrtc::ice_servers_from_build_settings(), service_host, short_wait_for(&SessionTimeouts::answer))
    {
    }
};

TEST_F(ImpatientClient, ServiceThatNeverAnswersEndsTheSessionWhenTheAnswerWaitRunsOut)
{
    serve_token(token_, Json{{"mode", "silent"}});
    start();
    ASSERT_TRUE(log_.wait_for("error")) << testing::PrintToString(log_.events());
    EXPECT_EQ(log_.events(),
        (std::vector<std::string>{"finished", "error: The conversion service did not answer in time"}));
    EXPECT_EQ(own_connections().size(), 1U);
}

TEST_F(StreamingClient, ServiceEndingTheTrackAfterWarmUpIsFinishedWithoutAnError)
{
    serve_token(token_, Json{{"end_after_s", 1}});
    start();
    ASSERT_TRUE(log_.wait_for("finished"));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(log_.events(), (std::vector<std::string>{"warmed up", "finished"}));
}

// The service's media process killed mid-conversion: no DTLS close, no RTCP
// BYE, only silence. Prints how long the client took to say so.
TEST_F(StreamingClient, ServiceProcessKilledMidConversionIsAServiceProblemAndStartWorksAgain)
{
    serve_token(token_, Json{{"peer_process", 1}});
    start();
    ASSERT_TRUE(log_.wait_for("warmed up"));
    const std::vector<Json> own = own_connections();
    ASSERT_FALSE(own.empty());
    const auto peer = own.back().at("peer_pid").get<pid_t>();
    const auto killed_at = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(peer, SIGKILL), 0);
    // Well within the RTCP time-out (18 s and more), which noticed it before.
    ASSERT_TRUE(log_.wait_for("error", 10s)) << testing::PrintToString(log_.events());
    const auto noticed_after
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed_at);
    std::cout << "The service's death was noticed after " << noticed_after.count() << " ms\n";
    EXPECT_EQ(log_.events(),
        (std::vector<std::string>{"warmed up", "finished", "error: Service or network problem"}));

    end();
    serve_token(token_, Json::object());
    start();
    EXPECT_TRUE(log_.wait_for("warmed up", 20s, 2)) << testing::PrintToString(log_.events());
}

// A service that keeps the connection but sends no media for 10 s is alive:
// it still reports on the voice it receives.
TEST_F(StreamingClient, ServicePausingItsMediaKeepsTheConversion)
{
    constexpr int pause_s = 10;
    serve_token(token_, Json{{"pause_after_s", 1}, {"pause_s", pause_s}});
    start();
    ASSERT_TRUE(log_.wait_for("warmed up"));
    EXPECT_FALSE(log_.wait_for("finished", std::chrono::seconds(1 + pause_s + 2)))
        << testing::PrintToString(log_.events());
    const test::ReceiverStats before = test::echo_receiver_stats(token_);
    EXPECT_FALSE(before.ended) << "the service's side ended";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return test::echo_receiver_stats(token_).packets_received > before.packets_received; }, 5000))
        << "the voice no longer reaches the service";
    EXPECT_EQ(log_.events(), std::vector<std::string>{"warmed up"});
}

TEST_F(StreamingClient, StopDuringNegotiationEndsQuietly)
{
    serve_token(token_, Json{{"mode", "silent"}});
    start();
    ASSERT_TRUE(wait_for_messages(2)) << "no offer was sent";
    end();
    EXPECT_EQ(log_.events(), std::vector<std::string>{"finished"});
}

// Each start of the worker is a session of its own, the first and any later
// one: a stop before its loop runs ends it, and only it.
TEST_F(StreamingClient, StopBetweenTheWorkerStartAndTheSessionLoopEndsThatSessionOnly)
{
    const auto stop_before_the_loop = [this](int sessions_so_far) {
        before_session_.close();
        start();
        client_.stop();
        before_session_.open();
        // Ended by the stop itself: quitting the worker would end its loop as well.
        EXPECT_TRUE(QTest::qWaitFor([&] { return sessions_returned_.load() == sessions_so_far + 1; }, 10000))
            << "the stop was lost";
        worker_.quit();
        ASSERT_TRUE(worker_.wait(10000));
    };
    stop_before_the_loop(0);
    EXPECT_TRUE(log_.events().empty());

    start();
    ASSERT_TRUE(log_.wait_for("warmed up")) << "the next conversion ended at once";
    end();
    const std::vector<std::string> one_conversion{"warmed up", "finished"};
    ASSERT_EQ(log_.events(), one_conversion);

    stop_before_the_loop(2);
    EXPECT_EQ(log_.events(), one_conversion);

    start();
    EXPECT_TRUE(log_.wait_for("warmed up", 20s, 2)) << "the next conversion ended at once";
    end();
}

TEST_F(StreamingClient, StopsWhileNoWorkerRunsLeaveTheNextConversionAlone)
{
    client_.close();
    client_.stop();
    start();
    ASSERT_TRUE(log_.wait_for("warmed up"));
    end();
    client_.stop();
    client_.close();
    start();
    EXPECT_TRUE(log_.wait_for("warmed up", 20s, 2)) << testing::PrintToString(log_.events());
    end();
}

TEST_F(StreamingClient, SessionSettingsCarryTheVoiceSettingsWithNullForNoVoice)
{
    client_.set_voice(std::nullopt);
    client_.set_gender("male");
    serve_token(token_, Json{{"mode", "silent"}});
    start();
    ASSERT_TRUE(wait_for_messages(1));
    end();
    const std::vector<Json> own = own_connections();
    ASSERT_EQ(own.size(), 1U);
    EXPECT_EQ(own.front().at("messages").at(0),
        R"({"settings": {"language": "english", "gender": "male", "voice": null}, "type": "session-settings"})");
}

// The offer goes as one message once gathering is complete: every candidate
// is in its SDP, none is trickled after it.
TEST_F(StreamingClient, OfferIsTheLocalDescriptionWithItsCandidatesInWireForm)
{
    serve_token(token_, Json{{"mode", "silent"}});
    start();
    ASSERT_TRUE(wait_for_messages(2));
    end();
    const std::vector<Json> own = own_connections();
    ASSERT_EQ(own.size(), 1U);
    const Json& messages = own.front().at("messages");
    ASSERT_EQ(messages.size(), 2U);
    const std::string offer_text = messages.at(1).get<std::string>();
    const Json offer = parse_json(offer_text);
    EXPECT_EQ(offer_text, to_wire_json(Json{{"sdp", offer.at("sdp")}, {"type", "offer"}}));
    const std::string sdp = offer.at("sdp").get<std::string>();
    EXPECT_TRUE(sdp.starts_with("v=0\r\n")) << sdp;
    const auto lines_matching = [&sdp](const char* pattern) {
        const std::regex line(pattern);
        return std::distance(std::sregex_iterator(sdp.begin(), sdp.end(), line), std::sregex_iterator());
    };
    EXPECT_EQ(lines_matching(R"(\r\nm=audio )"), 1) << sdp;
    // On loopback: the host candidate and the relayed one of the build's TURN server.
    EXPECT_EQ(lines_matching(R"(\r\na=candidate:\S+ 1 UDP \d+ 127\.0\.0\.1 \d+ typ host\r\n)"), 1) << sdp;
    EXPECT_EQ(lines_matching(R"(\r\na=candidate:\S+ 1 UDP \d+ 127\.0\.0\.1 \d+ typ relay raddr )"), 1) << sdp;
}

TEST_F(StreamingClient, SessionLogsEachStateChangeOfThePeerConnection)
{
    const auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
    lines->set_pattern("%v");
    const auto logger = get_logger("client.webrtc");
    logger->sinks().push_back(lines);
    start();
    ASSERT_TRUE(log_.wait_for("warmed up"));
    end();
    logger->sinks().pop_back();

    std::vector<std::string> logged = lines->last_formatted();
    for (auto& line : logged) {
        line.pop_back(); // the line end
    }
    for (const char* line : {"pc.iceGatheringState: gathering", "pc.iceGatheringState: complete",
             "Track audio received", "pc.iceConnectionState: checking", "pc.connectionState: connecting",
             "pc.connectionState: closed"}) {
        EXPECT_NE(std::ranges::find(logged, line), logged.end())
            << "\"" << line << "\" is missing in " << testing::PrintToString(logged);
    }
    // ICE reports "connected", "completed" or both.
    EXPECT_TRUE(std::ranges::any_of(logged, [](const std::string& line) {
        return line == "pc.iceConnectionState: connected" || line == "pc.iceConnectionState: completed";
    })) << testing::PrintToString(logged);
    // The steps of a session, in their order.
    const std::vector<std::string> in_order{"pc.signalingState: have-local-offer",
        "icegatheringstate: complete", "pc.signalingState: stable", "pc.connectionState: connected",
        "Track ended: closed", "Stream track ended"};
    auto next = logged.begin();
    for (const std::string& step : in_order) {
        next = std::find(next, logged.end(), step);
        ASSERT_NE(next, logged.end())
            << "\"" << step << "\" is missing or out of order in " << testing::PrintToString(logged);
    }
}

struct FaultCase {
    const char* name;
    Json behaviour;
    const char* text;
};

void PrintTo(const FaultCase& fault, std::ostream* out)
{
    *out << fault.name;
}

class SessionFault : public StreamingClient, public testing::WithParamInterface<FaultCase> { };

TEST_P(SessionFault, EndsWithFinishedThenTheErrorText)
{
    serve_token(token_, GetParam().behaviour);
    start();
    ASSERT_TRUE(log_.wait_for("error")) << testing::PrintToString(log_.events());
    EXPECT_EQ(
        log_.events(), (std::vector<std::string>{"finished", std::string("error: ") + GetParam().text}));
}

INSTANTIATE_TEST_SUITE_P(Faults, SessionFault,
    testing::Values(
        FaultCase{"close_1013", Json{{"mode", "close"}, {"code", 1013}}, "Too many user connections"},
        FaultCase{"close_1003", Json{{"mode", "close"}, {"code", 1003}}, "Unsupported Data"},
        FaultCase{"close_4000_with_reason",
            Json{{"mode", "close"}, {"code", 4000}, {"reason", "Voice not available"}},
            "Voice not available"},
        FaultCase{"normal_close_before_answer", Json{{"mode", "close"}, {"code", 1000}},
            "The conversion service closed the signalling connection (code 1000) before answering"},
        FaultCase{"answer_not_json", Json{{"mode", "garbage"}},
            "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while parsing "
            "value - "
            "invalid literal; last read: 'th'"},
        FaultCase{"answer_without_sdp", Json{{"mode", "nosdp"}}, "The service's answer lacks \"sdp\""}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// Service settings that would overflow the stack when the client adds its
// rates, or hold a number no floating-point type can: refused as invalid.
class HostileServiceSettings : public StreamingClient, public testing::WithParamInterface<const char*> {
protected:
    HostileServiceSettings()
        : StreamingClient(webrtc::ice_servers_from_build_settings(), service_host + "/test/" + GetParam())
    {
    }
};

TEST_P(HostileServiceSettings, AreAnInvalidValue)
{
    EXPECT_THROW((void)client_.voice_conversion_settings(), InvalidValueError);
}

INSTANTIATE_TEST_SUITE_P(Replies, HostileServiceSettings, testing::Values("deep", "overflow"),
    [](const auto& test_case) { return std::string(test_case.param); });

class RefusedService : public StreamingClient {
protected:
    RefusedService()
        : StreamingClient(webrtc::ice_servers_from_build_settings(), "127.0.0.1:1")
    {
    }
};

TEST_F(RefusedService, ConnectionRefusedIsAServiceOrNetworkProblem)
{
    start();
    ASSERT_TRUE(log_.wait_for("error"));
    EXPECT_EQ(log_.events(), (std::vector<std::string>{"finished", "error: Service or network problem"}));
}

class InvalidAddress : public StreamingClient {
protected:
    InvalidAddress()
        : StreamingClient(webrtc::ice_servers_from_build_settings(), "")
    {
    }
};

TEST_F(InvalidAddress, InvalidAddressShowsItsExplanation)
{
    start();
    ASSERT_TRUE(log_.wait_for("error"));
    EXPECT_EQ(
        log_.events(), (std::vector<std::string>{"finished", "error: The signalling address names no host"}));
}

} // namespace
} // namespace talvero
