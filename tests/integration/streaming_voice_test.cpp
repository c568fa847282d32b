#include "platform/webrtc/gst_handles.h"
#include "streaming_voice_fixture.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace talvero {
namespace {

using namespace std::chrono_literals;

// The streams that rtpbin receives, seen through its pads: each one adds a pad
// "recv_rtp_src_<session>_<ssrc>_<payload type>". An emission hook sees the
// pad-added signals of every element of the process, so the test reaches
// the session's rtpbin without a way in through the client.
class ReceivedStreams {
public:
    struct Stream {
        webrtc::GstElementHandle rtpbin;
        guint session = 0;
        guint ssrc = 0;
    };

    ReceivedStreams()
        : element_class_(g_type_class_ref(GST_TYPE_ELEMENT))
        , pad_added_(g_signal_lookup("pad-added", GST_TYPE_ELEMENT))
        , hook_(g_signal_add_emission_hook(pad_added_, 0, &ReceivedStreams::on_pad_added, this, nullptr))
    {
        g_weak_ref_init(&rtpbin_, nullptr);
    }
    ~ReceivedStreams()
    {
        g_signal_remove_emission_hook(pad_added_, hook_);
        g_weak_ref_clear(&rtpbin_);
        g_type_class_unref(element_class_);
    }
    ReceivedStreams(const ReceivedStreams&) = delete;
    ReceivedStreams& operator=(const ReceivedStreams&) = delete;
    ReceivedStreams(ReceivedStreams&&) = delete;
    ReceivedStreams& operator=(ReceivedStreams&&) = delete;

    // The newest stream of a live rtpbin, once one has come.
    [[nodiscard]] std::optional<Stream> wait_for_stream()
    {
        std::optional<Stream> stream;
        if (!test::eventually(
                [&] {
                    const std::scoped_lock lock(mutex_);
                    webrtc::GstElementHandle rtpbin(static_cast<GstElement*>(g_weak_ref_get(&rtpbin_)));
                    if (rtpbin) {
                        stream = Stream{std::move(rtpbin), session_, ssrc_};
                    }
                    return stream.has_value();
                },
                20s)) {
            return std::nullopt;
        }
        return stream;
    }

private:
    // On the thread of the element that adds the pad.
    static gboolean on_pad_added(
        GSignalInvocationHint* /*hint*/, guint /*count*/, const GValue* values, gpointer data)
    {
        try {
            auto* element = static_cast<GstElement*>(g_value_get_object(&values[0]));
            const auto* pad = static_cast<GstPad*>(g_value_get_object(&values[1]));
            GstElementFactory* factory = gst_element_get_factory(element);
            if (factory != nullptr && std::string_view(GST_OBJECT_NAME(factory)) == "rtpbin") {
                static_cast<ReceivedStreams*>(data)->note(element, GST_OBJECT_NAME(pad));
            }
        } catch (...) {
            std::fputs("The test's pad-added hook failed\n", stderr);
        }
        return TRUE;
    }

    void note(GstElement* rtpbin, std::string_view pad_name)
    {
        constexpr std::string_view prefix = "recv_rtp_src_";
        if (!pad_name.starts_with(prefix)) {
            return;
        }
        pad_name.remove_prefix(prefix.size());
        const char* const end = pad_name.data() + pad_name.size();
        guint session = 0;
        guint ssrc = 0;
        const auto [after_session, session_error] = std::from_chars(pad_name.data(), end, session);
        if (session_error != std::errc() || after_session == end
            || std::from_chars(after_session + 1, end, ssrc).ec != std::errc()) {
            return;
        }
        const std::scoped_lock lock(mutex_);
        g_weak_ref_set(&rtpbin_, rtpbin);
        session_ = session;
        ssrc_ = ssrc;
    }

    gpointer element_class_;
    guint pad_added_;
    gulong hook_;
    std::mutex mutex_;
    GWeakRef rtpbin_{};
    guint session_ = 0;
    guint ssrc_ = 0;
};

class StreamingClientVoice : public test::StreamingClientVoice {
public:
    // The session ends before the hook of streams_ goes.
    ~StreamingClientVoice() override { end(); }
    StreamingClientVoice(const StreamingClientVoice&) = delete;
    StreamingClientVoice& operator=(const StreamingClientVoice&) = delete;
    StreamingClientVoice(StreamingClientVoice&&) = delete;
    StreamingClientVoice& operator=(StreamingClientVoice&&) = delete;

protected:
    using test::StreamingClientVoice::StreamingClientVoice;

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
        ASSERT_TRUE(test::eventually(
            [this] {
                const auto stats = test::echo_receiver_stats(token_);
                return !stats.ended && stats.packets_received > 0;
            },
            10s))
            << "the echo has no live session of this conversion";
        const auto settled = test::echo_receiver_stats(token_);
        test::SinkRecording recording(test::virtual_sink, folder_.path());
        std::this_thread::sleep_for(test::recorded_voice);
        const auto recorded = recording.finish();
        const auto streamed = test::echo_receiver_stats(token_);
        EXPECT_GT(test::find_chirp(recorded).correlation, test::chirp_found)
            << "the microphone's chirps are not in the virtual device's recording";
        EXPECT_LE(test::concealed_share(settled, streamed), test::concealed_at_most)
            << "the echo concealed " << streamed.concealed_samples - settled.concealed_samples << " of "
            << streamed.total_samples - settled.total_samples << " samples and discarded "
            << streamed.packets_discarded - settled.packets_discarded << " of "
            << streamed.packets_received - settled.packets_received << " packets";
        end();
        EXPECT_TRUE(log_.wait_for("finished"));
    }

    // Started, warmed up, and the converted voice plays.
    void start_streaming()
    {
        const std::uint64_t played_before = blocks_played();
        start();
        ASSERT_TRUE(log_.wait_for("warmed up")) << testing::PrintToString(log_.events());
        ASSERT_TRUE(voice_reaches_the_virtual_device(played_before)) << "no converted voice came through";
    }

    ReceivedStreams streams_;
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

// rtpbin also times out and says BYE for sources that are not the remote
// stream's (sources of our own that it retires, about 25 s into a session):
// they must not end the remote track. bench/run-rtcp-timeout-soak waits for
// the real ones.
TEST_F(StreamingClientVoice, KeepsConvertingPastTimeOutsAndByesOfOtherSources)
{
    start_streaming();
    if (HasFatalFailure()) {
        return;
    }
    const auto stream = streams_.wait_for_stream();
    ASSERT_TRUE(stream) << "rtpbin received no stream";
    const guint other_ssrc = stream->ssrc + 1;
    g_signal_emit_by_name(stream->rtpbin.get(), "on-timeout", stream->session, other_ssrc);
    g_signal_emit_by_name(stream->rtpbin.get(), "on-bye-ssrc", stream->session, other_ssrc);
    EXPECT_TRUE(chirps_reach_the_virtual_device()) << "the converted voice stopped during the session";
    EXPECT_EQ(log_.events(), std::vector<std::string>{"warmed up"});
    end();
}

// The remote stream's own time-out ends its track, and with it the session,
// as a failure of the service or the network.
TEST_F(StreamingClientVoice, FinishesWhenTheRemoteStreamTimesOut)
{
    start_streaming();
    if (HasFatalFailure()) {
        return;
    }
    const auto stream = streams_.wait_for_stream();
    ASSERT_TRUE(stream) << "rtpbin received no stream";
    g_signal_emit_by_name(stream->rtpbin.get(), "on-timeout", stream->session, stream->ssrc);
    EXPECT_TRUE(log_.wait_for("error: Service or network problem")) << testing::PrintToString(log_.events());
    EXPECT_EQ(log_.events(),
        (std::vector<std::string>{"warmed up", "finished", "error: Service or network problem"}));
}

// A stop closes the DTLS association, so a native peer learns of the end at
// once instead of when the packets have been missing for a while (the
// echo's own idle limit is 5 s, ICE's about 16 s).
TEST_F(StreamingClientVoice, TheServiceSeesTheSessionEndAtOnceWhenTheClientStops)
{
    start();
    ASSERT_TRUE(log_.wait_for("warmed up")) << testing::PrintToString(log_.events());
    ASSERT_TRUE(
        test::eventually([this] { return test::echo_receiver_stats(token_).packets_received > 0; }, 10s));
    end();
    EXPECT_TRUE(test::eventually([this] { return test::echo_receiver_stats(token_).ended; }, 4s))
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
