#include "chirp.h"
#include "streaming_client_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

namespace talvero {
namespace {

using namespace std::chrono_literals;
using test::StreamingClient;

// Polls `condition` until it holds; false after `timeout`.
template <typename Condition> bool eventually(std::chrono::milliseconds timeout, Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(100ms);
    }
    return true;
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
// A receiver conceals the packets that it drops as out of step: evenly
// timed packets leave it next to nothing to conceal once it has settled.
constexpr double concealed_at_most = 0.02;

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
        const std::uint64_t played_before = blocks_played();
        start();
        ASSERT_TRUE(log_.wait_for("warmed up")) << testing::PrintToString(log_.events());
        // The first frames after the warm-up fill the buffers along the way.
        ASSERT_TRUE(voice_reaches_the_virtual_device(played_before)) << "no converted voice came through";
        // The echo lists this session once its peer has answered; until then
        // the newest one of the token is the last session's.
        ASSERT_TRUE(eventually(10s, [this] {
            const auto stats = test::echo_receiver_stats(token_);
            return !stats.ended && stats.packets_received > 0;
        })) << "the echo has no live session of this conversion";
        const auto settled = test::echo_receiver_stats(token_);
        test::SinkRecording recording(test::virtual_sink, folder_.path());
        std::this_thread::sleep_for(5s);
        const auto recorded = recording.finish();
        const auto streamed = test::echo_receiver_stats(token_);
        EXPECT_GT(test::find_chirp(recorded).correlation, chirp_found)
            << "the microphone's chirps are not in the virtual device's recording";
        EXPECT_LE(test::concealed_share(settled, streamed), concealed_at_most)
            << "the echo concealed " << streamed.concealed_samples - settled.concealed_samples << " of "
            << streamed.total_samples - settled.total_samples << " samples and discarded "
            << streamed.packets_discarded - settled.packets_discarded << " of "
            << streamed.packets_received - settled.packets_received << " packets";
        end();
        EXPECT_TRUE(log_.wait_for("finished"));
    }

    [[nodiscard]] std::uint64_t blocks_played()
    {
        const auto counts = frontend_.q_driver().wait_counts();
        return std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
    }

    // The buffers along the way fill at their own pace, slower on a busy
    // machine: the path flows once the virtual device plays a chirp. The
    // device holds the last session's last sample until a block of this
    // session comes, so that sample counts only after one has been played.
    [[nodiscard]] bool voice_reaches_the_virtual_device(std::uint64_t played_before)
    {
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (blocks_played() > played_before && frontend_.q_driver().last_sample() != 0) {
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

// A stop closes the DTLS association, so a native peer learns of the end at
// once instead of when the packets have been missing for a while (the
// echo's own idle limit is 5 s, ICE's about 16 s).
TEST_F(StreamingClientVoice, TheServiceSeesTheSessionEndAtOnceWhenTheClientStops)
{
    start();
    ASSERT_TRUE(log_.wait_for("warmed up")) << testing::PrintToString(log_.events());
    ASSERT_TRUE(eventually(10s, [this] { return test::echo_receiver_stats(token_).packets_received > 0; }));
    end();
    EXPECT_TRUE(eventually(4s, [this] { return test::echo_receiver_stats(token_).ended; }))
        << "the echo still holds the session";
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
