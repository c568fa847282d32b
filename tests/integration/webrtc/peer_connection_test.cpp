/*
 * Runs PeerConnection through whole sessions with the signalling service: connecting, echoing
 * audio, ending for different reasons, and refusing bad input. A session test adds the
 * transceiver, arms close_after(), negotiates, waits for the connected or failed state and then
 * reads the remote track. The waits run the event loop of the test's thread, while an EchoProbe
 * feeds audio from its own thread. The last test repeats complete sessions and compares the
 * process's thread and descriptor counts.
 */
#include "echo_probe.h"
#include "signalling_driver.h"
#include "wait_for_task.h"

#include "common/exceptions.h"
#include "platform/webrtc/peer_connection.h"

#include <QCoroTask>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace talvero::webrtc {
namespace {

using namespace std::chrono_literals;
using test::EchoProbe;
using test::SignallingDriver;
using test::wait_for;

constexpr auto connect_timeout = 10s;

PeerConnectionOptions options_for(IceTransportPolicy policy)
{
    PeerConnectionOptions options;
    options.ice_servers = ice_servers_from_build_settings(policy);
    return options;
}

// Runs this thread's event loop until the connection is in `state`.
bool reach_state(const PeerConnection& connection, ConnectionState state, std::chrono::milliseconds timeout)
{
    // qWaitFor takes whole milliseconds as an int, so a timeout of 10s arrives here as 10000.
    return QTest::qWaitFor(
        [&] { return connection.connection_state() == state; }, static_cast<int>(timeout.count()));
}

// The frames of the track until `count` have arrived or it has ended.
QCoro::Task<std::vector<AudioFrame>> receive(RemoteAudioTrack& track, std::size_t count)
{
    std::vector<AudioFrame> frames;
    // The end of the track is a normal result here: the frames received so far are returned, and
    // the caller sees from their number whether the track ended early.
    try {
        while (frames.size() < count) {
            QCoro::Task<AudioFrame> arriving = track.next_frame(); // named: see signalling_driver.cpp
            frames.push_back(co_await arriving);
        }
    } catch (const TrackEndedError&) {
    }
    co_return frames;
}

// Closes the connection if the test has not finished by then, so that no
// wait hangs.
void close_after(PeerConnection& connection, std::chrono::milliseconds timeout)
{
    // The connection is also the timer's context object, so Qt drops the call if the connection is
    // destroyed first.
    QTimer::singleShot(timeout, &connection, [&connection] { connection.close(); });
}

// Lists the type of each ICE candidate in the order of the SDP. A line such as "a=candidate:1 1
// UDP 100 host 5000 typ relay" yields "relay"; an SDP without candidates yields an empty list.
std::vector<std::string> candidate_types(const std::string& sdp)
{
    static const std::regex candidate(R"(a=candidate:\S+ \d+ \S+ \d+ \S+ \d+ typ (\w+))");
    std::vector<std::string> types;
    for (std::sregex_iterator match(sdp.begin(), sdp.end(), candidate), end; match != end; ++match) {
        types.push_back((*match)[1]);
    }
    return types;
}

class PeerConnectionEcho : public testing::TestWithParam<IceTransportPolicy> { };

TEST_P(PeerConnectionEcho, ConnectsEchoesTheSignalAndEndsOnClose)
{
    PeerConnection connection(options_for(GetParam()));
    connection.add_audio_transceiver(TransceiverDirection::sendrecv);
    std::vector<TrackEndReason> ends;
    // Connected before negotiating, because the remote track already exists when negotiate()
    // returns and its signal would be missed.
    QObject::connect(&connection, &PeerConnection::track, [&ends](RemoteAudioTrack* track) {
        QObject::connect(
            track, &RemoteAudioTrack::ended, [&ends](TrackEndReason reason) { ends.push_back(reason); });
    });
    close_after(connection, 30s);

    wait_for(SignallingDriver::negotiate(connection, SignallingDriver::address()));
    const auto types = candidate_types(connection.local_description()->sdp);
    // Without this check an empty list would pass the relay test below, whose loop would have
    // nothing to compare.
    ASSERT_FALSE(types.empty());
    if (GetParam() == IceTransportPolicy::relay_only) {
        for (const auto& type : types) {
            EXPECT_EQ(type, "relay");
        }
    }
    ASSERT_NE(connection.remote_track(), nullptr);
    ASSERT_TRUE(reach_state(connection, ConnectionState::connected, connect_timeout));

    // Started only once connected, so that the chirp is not sent before there is a path for it.
    // The probe needs a name: a temporary would be destroyed at once and stop feeding.
    const EchoProbe probe(connection.audio_sender());
    const auto frames = wait_for(receive(*connection.remote_track(), 150));
    // Fewer frames mean that the track ended early, for instance through close_after().
    ASSERT_EQ(frames.size(), 150U);
    for (const auto& frame : frames) {
        ASSERT_EQ(
            frame.interleaved_samples.size(), AudioFrame::samples_per_channel * AudioFrame::channel_count);
    }
    const auto match = EchoProbe::find_chirp(frames);
    // Opus and the far end's jitter buffer do not keep the waveform exactly
    // (0.4 to 0.9 measured); noise would correlate below 0.02.
    EXPECT_GT(match.correlation, 0.3) << "the chirp did not come back";

    connection.close();
    // No event loop runs between close() and this line, so the signal has to be emitted within
    // close(), and exactly once.
    EXPECT_EQ(ends, std::vector{TrackEndReason::closed_locally});
    // Frames that arrived before the close are still handed out, then the end.
    const auto drain = [&connection] {
        // One call more than the queue can hold: if the limit were 3, three calls could return
        // pending frames and the fourth would have to throw.
        for (std::size_t frame = 0; frame <= RemoteAudioTrack::max_pending_frames; ++frame) {
            (void)wait_for(connection.remote_track()->next_frame());
        }
    };
    EXPECT_THROW(drain(), TrackEndedError);
}

INSTANTIATE_TEST_SUITE_P(Policies, PeerConnectionEcho,
    testing::Values(IceTransportPolicy::all, IceTransportPolicy::relay_only),
    [](const testing::TestParamInfo<IceTransportPolicy>& param) {
        // These become parts of test names, for which GoogleTest accepts no spaces or punctuation.
        return param.param == IceTransportPolicy::all ? std::string("AnyCandidate")
                                                      : std::string("RelayOnly");
    });

TEST(PeerConnection, TrackEndsWhenTheServiceEndsIt)
{
    PeerConnection connection(options_for(IceTransportPolicy::all));
    connection.add_audio_transceiver(TransceiverDirection::sendrecv);
    close_after(connection, 30s);
    wait_for(
        SignallingDriver::negotiate(connection, SignallingDriver::address(QStringLiteral("&end_after_s=1"))));
    ASSERT_TRUE(reach_state(connection, ConnectionState::connected, connect_timeout));

    const EchoProbe probe(connection.audio_sender());
    auto* track = connection.remote_track();
    // This count is never reached, so receive() returns only when the track ends. If the service
    // did not end it, close_after() would, and the reason checked below would differ.
    wait_for(receive(*track, std::numeric_limits<std::size_t>::max()));
    ASSERT_TRUE(track->has_ended());
    EXPECT_EQ(track->end_reason(), TrackEndReason::bye_from_peer);
}

TEST(PeerConnection, FailsAndEndsTheTrackWhenThePeerCertificateIsNotTheAnnouncedOne)
{
    PeerConnection connection(options_for(IceTransportPolicy::all));
    connection.add_audio_transceiver(TransceiverDirection::sendrecv);
    close_after(connection, 30s);
    // ICE and DTLS connect, but the peer's certificate does not match the
    // fingerprint that its answer announced.
    const auto forged = [](const std::string& sdp) {
        // The first group keeps the attribute and the hash name, and only the hex digits are
        // replaced. In the replacement, $1 is followed by a letter, so it cannot be read as a
        // two-digit group number.
        static const std::regex fingerprint(R"((a=fingerprint:\S+ )[0-9A-Fa-f:]+)");
        return std::regex_replace(sdp, fingerprint,
            "$1AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:AB:"
            "AB");
    };
    QStringList errors;
    QObject::connect(
        &connection, &PeerConnection::error, [&errors](const QString& message) { errors << message; });
    wait_for(SignallingDriver::negotiate(connection, SignallingDriver::address(), forged));
    ASSERT_TRUE(reach_state(connection, ConnectionState::failed, 20s));
    // The track object has to outlive the failure, so that its end reason can still be read.
    ASSERT_NE(connection.remote_track(), nullptr);
    EXPECT_EQ(connection.remote_track()->end_reason(), TrackEndReason::connection_failed);
    EXPECT_EQ(
        errors, QStringList{QStringLiteral("The peer's DTLS certificate does not match its fingerprint")});
}

TEST(PeerConnection, RejectsARemoteDescriptionThatIsNoSdp)
{
    PeerConnection connection(options_for(IceTransportPolicy::all));
    connection.add_audio_transceiver(TransceiverDirection::sendrecv);
    EXPECT_THROW(
        wait_for(connection.set_remote_description({"answer", "this is not SDP"})), InvalidValueError);
    // Here the text starts like SDP, but "reply" is not a description type, so the type is checked
    // as well as the text.
    EXPECT_THROW(wait_for(connection.set_remote_description({"reply", "v=0\r\n"})), InvalidValueError);
}

TEST(PeerConnection, OnlyOneAudioTransceiver)
{
    PeerConnection connection(options_for(IceTransportPolicy::all));
    connection.add_audio_transceiver(TransceiverDirection::sendrecv);
    EXPECT_THROW(connection.add_audio_transceiver(TransceiverDirection::sendrecv), PeerConnectionError);
}

// Under /proc/self/task there is one entry for each thread, under /proc/self/fd one for each open
// descriptor. Reading the folder opens a descriptor itself, which is counted in both measurements
// and so cancels out.
std::size_t entries_in(const std::filesystem::path& folder)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// Sessions in a row leave no threads or file descriptors behind.
TEST(PeerConnection, SessionsInARowLeakNoThreadsOrDescriptors)
{
    constexpr int sessions = 20;
    // The first sessions may create things that stay for the life of the process. The counts taken
    // after the third are the baseline, and 17 sessions follow: one leaked thread in each would
    // add 17, well above the tolerance of 4.
    constexpr int warm_up_sessions = 3;
    std::size_t threads_after_warm_up = 0;
    std::size_t descriptors_after_warm_up = 0;
    for (int session = 0; session < sessions; ++session) {
        {
            PeerConnection connection(options_for(IceTransportPolicy::all));
            connection.add_audio_transceiver(TransceiverDirection::sendrecv);
            close_after(connection, 20s);
            wait_for(SignallingDriver::negotiate(connection, SignallingDriver::address()));
            ASSERT_TRUE(reach_state(connection, ConnectionState::connected, connect_timeout));
            const EchoProbe probe(connection.audio_sender());
            const auto frames = wait_for(receive(*connection.remote_track(), 5));
            ASSERT_EQ(frames.size(), 5U);
            connection.close();
        }
        // The block above has ended, so the probe's thread is joined and the connection destroyed
        // before anything is counted.
        if (session + 1 == warm_up_sessions) {
            threads_after_warm_up = entries_in("/proc/self/task");
            descriptors_after_warm_up = entries_in("/proc/self/fd");
        }
    }
    // GLib's thread pools keep a few idle threads for a while.
    EXPECT_LE(entries_in("/proc/self/task"), threads_after_warm_up + 4);
    EXPECT_LE(entries_in("/proc/self/fd"), descriptors_after_warm_up + 2);
}

} // namespace
} // namespace talvero::webrtc
