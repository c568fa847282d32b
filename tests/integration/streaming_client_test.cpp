#include "audio/frontend.h"
#include "audio_rig.h"
#include "build_settings.h"
#include "chirp.h"
#include "client/exceptions.h"
#include "client/qt_client.h"
#include "platform/http/session.h"
#include "temporary_folder.h"
#include "test_token.h"

#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvero {
namespace {

using namespace std::chrono_literals;

const std::string service_host(build::service_host);

// What the client reported, in order: "warmed up", "finished", "error: <text>".
class EventLog {
public:
    void add(std::string event)
    {
        const std::scoped_lock lock(mutex_);
        events_.push_back(std::move(event));
    }
    [[nodiscard]] std::vector<std::string> events() const
    {
        const std::scoped_lock lock(mutex_);
        return events_;
    }
    // Waits until `event` was reported; false after the time-out.
    bool wait_for(const std::string& event, std::chrono::milliseconds timeout = 20s) const
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const auto& reported : events()) {
                if (reported == event || (event == "error" && reported.starts_with("error: "))) {
                    return true;
                }
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

// Tells the stand-in how to serve the signalling connections of a token.
void serve_token(const std::string& token, Json behaviour)
{
    http::Session session;
    behaviour["token"] = token;
    const http::Response reply
        = session.post("https://" + service_host + "/test/signalling", http::Body::json(behaviour));
    ASSERT_EQ(reply.status, 200);
}

// The streaming client as the backend runs it: in a worker thread of its
// own, started for each conversion and joined after stop().
class StreamingClient : public testing::Test {
protected:
    explicit StreamingClient(webrtc::IceServers ice_servers = webrtc::ice_servers_from_build_settings(),
        std::string address = service_host)
        : client_(frontend_, std::move(address), std::move(ice_servers))
    {
        frontend_.set_in_device(test::microphone_display_text);
        frontend_.define_device_settings_in(test::microphone_display_text, 48000);
        frontend_.set_out_device(test::speakers_display_text);
        frontend_.define_device_settings_out(test::speakers_display_text, 48000);
        frontend_.create_dstream();
        client_.set_token(token_);
        client_.set_language("english");
        client_.set_gender("female");
        client_.set_voice("anna");
        client_.moveToThread(&worker_);
        QObject::connect(&worker_, &QThread::started, &client_, &QtClient::process);
        QObject::connect(
            &client_, &QtClient::signalWarmedUp, &client_, [this] { log_.add("warmed up"); },
            Qt::DirectConnection);
        QObject::connect(
            &client_, &QtClient::signalFinished, &client_, [this] { log_.add("finished"); },
            Qt::DirectConnection);
        QObject::connect(
            &client_, &QtClient::signalClientError, &client_,
            [this](const QString& text) { log_.add("error: " + text.toStdString()); }, Qt::DirectConnection);
    }

    ~StreamingClient() override { end(); }

    void start()
    {
        client_.expect_session();
        worker_.start();
    }

    void end()
    {
        client_.stop();
        worker_.quit();
        worker_.wait();
    }

    audio::WebRTCAudioFrontend frontend_{5.0, 20.0, "int16"};
    std::string token_ = test::unsigned_id_token("streaming-user");
    QtClient client_;
    QThread worker_;
    EventLog log_;
    test::TemporaryFolder folder_;
};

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

// A chirp every second, fed as the microphone for the whole test.
std::vector<std::int16_t> chirps_for(std::chrono::seconds length)
{
    const auto sweep = test::chirp();
    std::vector<std::int16_t> samples(static_cast<std::size_t>(length.count()) * 48000);
    for (std::size_t at = 12000; at + sweep.size() < samples.size(); at += 48000) {
        std::ranges::copy(sweep, samples.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return samples;
}

// Noise scores below 0.02; the echo's decoding and re-encoding keep a chirp
// well above 0.3.
constexpr double chirp_found = 0.3;

class StreamingClientVoice : public StreamingClient {
protected:
    explicit StreamingClientVoice(webrtc::IceServers ice_servers = webrtc::ice_servers_from_build_settings())
        : StreamingClient(std::move(ice_servers))
    {
    }

    // One session: warmed up, the microphone's chirps recorded from the
    // virtual device, stopped.
    void convert_once()
    {
        start();
        ASSERT_TRUE(log_.wait_for("warmed up")) << testing::PrintToString(log_.events());
        test::SinkRecording recording(test::virtual_sink, folder_.path());
        std::this_thread::sleep_for(3s);
        const auto recorded = recording.finish();
        EXPECT_GT(test::find_chirp(recorded).correlation, chirp_found)
            << "the microphone's chirps are not in the virtual device's recording";
        end();
        EXPECT_TRUE(log_.wait_for("finished"));
    }

    test::SinkPlayback microphone_{test::microphone_feed_sink, chirps_for(60s), folder_.path()};
};

TEST_F(StreamingClientVoice, ConvertsTheMicrophoneIntoTheVirtualDeviceTwiceInARow)
{
    for (int session = 0; session < 2; ++session) {
        convert_once();
        std::vector<std::string> order;
        for (int i = 0; i <= session; ++i) {
            order.emplace_back("warmed up");
            order.emplace_back("finished");
        }
        EXPECT_EQ(log_.events(), order);
        EXPECT_EQ(client_.engine_state(), State::PENDING);
    }
}

class RelayOnly : public StreamingClientVoice {
protected:
    RelayOnly()
        : StreamingClientVoice(
            webrtc::ice_servers_from_build_settings(webrtc::IceTransportPolicy::relay_only))
    {
    }
};

TEST_F(RelayOnly, ConvertsThroughTheTurnServerAlone)
{
    convert_once();
    EXPECT_EQ(log_.events(), (std::vector<std::string>{"warmed up", "finished"}));
}

TEST_F(StreamingClient, StopWhileStreamingEndsQuietlyAndResetsTheClient)
{
    start();
    ASSERT_TRUE(log_.wait_for("warmed up"));
    EXPECT_EQ(client_.engine_state(), State::WARMED_UP);
    std::this_thread::sleep_for(500ms);
    end();
    EXPECT_EQ(log_.events(), (std::vector<std::string>{"warmed up", "finished"}));
    EXPECT_EQ(client_.engine_state(), State::PENDING);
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

class UnreachablePeer : public StreamingClient {
protected:
    // Relayed through a TURN server that does not exist: the connection
    // can never be made.
    UnreachablePeer()
        : StreamingClient(webrtc::IceServers{std::nullopt,
            webrtc::TurnServer{"127.0.0.1:9", "talvero", "none"}, webrtc::IceTransportPolicy::relay_only})
    {
    }
};

TEST_F(UnreachablePeer, PeerThatNeverConnectsIsConnectionFailed)
{
    start();
    ASSERT_TRUE(log_.wait_for("error", 30s)) << testing::PrintToString(log_.events());
    EXPECT_EQ(log_.events(), (std::vector<std::string>{"finished", "error: Connection failed"}));
}

TEST_F(StreamingClient, ServiceEndingTheTrackAfterWarmUpIsFinishedWithoutAnError)
{
    serve_token(token_, Json{{"end_after_s", 1}});
    start();
    ASSERT_TRUE(log_.wait_for("finished"));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(log_.events(), (std::vector<std::string>{"warmed up", "finished"}));
}

TEST_F(StreamingClient, StopDuringNegotiationEndsQuietly)
{
    serve_token(token_, Json{{"mode", "silent"}});
    start();
    std::this_thread::sleep_for(1s);
    end();
    EXPECT_EQ(log_.events(), std::vector<std::string>{"finished"});
}

TEST_F(StreamingClient, StopBeforeTheSessionRunsStillEndsIt)
{
    client_.expect_session();
    client_.stop();
    worker_.start();
    worker_.quit();
    EXPECT_TRUE(worker_.wait(10000));
    EXPECT_TRUE(log_.events().empty());
}

TEST_F(StreamingClient, SessionSettingsCarryTheVoiceSettingsWithNullForNoVoice)
{
    client_.set_voice(std::nullopt);
    client_.set_gender("male");
    serve_token(token_, Json{{"mode", "silent"}});
    start();
    std::this_thread::sleep_for(1s);
    end();
    http::Session session;
    const Json connections = parse_json(session.get("https://" + service_host + "/test/signalling").body);
    ASSERT_FALSE(connections.empty());
    const Json& last = connections.back();
    EXPECT_EQ(last.at("messages").at(0),
        R"({"settings": {"language": "english", "gender": "male", "voice": null}, "type": "session-settings"})");
}

struct FaultCase {
    const char* name;
    Json behaviour;
    const char* text;
};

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
