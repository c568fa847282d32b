/*
 * Sends captured microphone audio through a negotiated PeerConnection and counts the frames that
 * the echo returns. The connection must be up before the capture starts; from then on the capture
 * callback pushes samples while the test's thread awaits remote frames.
 */
#include "audio_rig.h"
#include "signalling_driver.h"
#include "wait_for_task.h"

#include "platform/capture/capture_input.h"
#include "platform/capture/microphone_capture.h"
#include "platform/webrtc/peer_connection.h"

#include <QTest>

#include <gtest/gtest.h>

namespace talvero::webrtc {
namespace {

using namespace std::chrono_literals;

// Counts frames without looking at their content. A track that ends early makes next_frame()
// throw, which ends the count with that exception.
QCoro::Task<std::size_t> count_frames(RemoteAudioTrack& track, std::size_t wanted)
{
    std::size_t received = 0;
    while (received < wanted) {
        QCoro::Task<AudioFrame> arriving = track.next_frame(); // named: see signalling_driver.cpp
        (void)co_await arriving;
        ++received;
    }
    co_return received;
}

// The microphone, captured from its own thread, goes out through the send
// branch and comes back from the stand-in's echo.
TEST(CaptureToPeerConnection, CapturedAudioTravelsThroughTheEcho)
{
    constexpr int rate_hz = 48000;
    PeerConnectionOptions options;
    options.ice_servers = ice_servers_from_build_settings();
    // The same constant goes to the capture below, so the samples pushed have the rate that the
    // sender was told.
    options.send_sample_rate_hz = rate_hz;
    PeerConnection connection(options);
    connection.add_audio_transceiver(TransceiverDirection::sendrecv);
    test::wait_for(test::SignallingDriver::negotiate(connection, test::SignallingDriver::address()));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return connection.connection_state() == ConnectionState::connected; }, 10000));

    // The callback holds its own copy of the sender pointer. The microphone is declared after the
    // connection and is therefore destroyed before it.
    const capture::MicrophoneCapture microphone(capture::capture_input_for_device(test::microphone_device),
        rate_hz, [sender = connection.audio_sender()](std::span<const std::int16_t> samples) {
            sender->push(samples);
        });
    EXPECT_EQ(test::wait_for(count_frames(*connection.remote_track(), 50), 20s), 50U);
    EXPECT_TRUE(microphone.running());
}

} // namespace
} // namespace talvero::webrtc
