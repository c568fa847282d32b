#include "chirp.h"
#include "streaming_client_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace talvero {
namespace {

using namespace std::chrono_literals;
using test::EventLog;
using test::serve_token;
using test::service_host;
using test::StreamingClient;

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
        ASSERT_TRUE(voice_reaches_the_virtual_device()) << "no converted voice came through";
        test::SinkRecording recording(test::virtual_sink, folder_.path());
        std::this_thread::sleep_for(5s);
        const auto recorded = recording.finish();
        EXPECT_GT(test::find_chirp(recorded).correlation, chirp_found)
            << "the microphone's chirps are not in the virtual device's recording";
        end();
        EXPECT_TRUE(log_.wait_for("finished"));
    }

    // The buffers along the way fill at their own pace, slower on a busy
    // machine: the path flows once the virtual device plays a chirp.
    [[nodiscard]] bool voice_reaches_the_virtual_device()
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (frontend_.q_driver().last_sample() != 0) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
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

// Sources of our own that rtpbin retires must not end the remote track.
TEST_F(StreamingClientVoice, KeepsConvertingPastTheRtcpTimeouts)
{
    start();
    ASSERT_TRUE(log_.wait_for("warmed up")) << testing::PrintToString(log_.events());
    std::this_thread::sleep_for(25s);
    test::SinkRecording recording(test::virtual_sink, folder_.path());
    std::this_thread::sleep_for(3s);
    EXPECT_GT(test::find_chirp(recording.finish()).correlation, chirp_found)
        << "the converted voice stopped during the session";
    EXPECT_EQ(log_.events(), std::vector<std::string>{"warmed up"});
    end();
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

} // namespace
} // namespace talvero
