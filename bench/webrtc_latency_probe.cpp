// Measures, against the stand-in service's echo on loopback, how long a peer
// connection takes from the offer to "connected", and the round trip of the
// voice: a chirp pushed into the send branch until it comes back out of
// the received track. Run it with the stand-in services up (see
// run-webrtc-latency-probe).

#include "echo_probe.h"
#include "signalling_driver.h"
#include "wait_for_task.h"

#include "platform/webrtc/peer_connection.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace std::chrono_literals;
using talvero::test::EchoProbe;
using talvero::test::SignallingDriver;
using talvero::test::wait_for;
using namespace talvero::webrtc;
using Clock = std::chrono::steady_clock;

struct SessionFigures {
    double offer_to_connected_ms;
    double round_trip_ms;
    double correlation;
};

struct TimedFrame {
    AudioFrame frame;
    Clock::time_point arrived_at;
};

QCoro::Task<std::vector<TimedFrame>> receive(RemoteAudioTrack& track, std::size_t count)
{
    std::vector<TimedFrame> frames;
    while (frames.size() < count) {
        // Named: g++ 12 can resume a destroyed frame when the awaited task
        // is a temporary.
        QCoro::Task<AudioFrame> arriving = track.next_frame();
        auto frame = co_await arriving;
        frames.push_back({std::move(frame), Clock::now()});
    }
    co_return frames;
}

SessionFigures run_session(IceTransportPolicy policy)
{
    PeerConnectionOptions options;
    options.ice_servers = ice_servers_from_build_settings(policy);
    PeerConnection connection(options);
    connection.add_audio_transceiver(TransceiverDirection::sendrecv);

    const auto offered_at = Clock::now();
    wait_for(SignallingDriver::negotiate(connection, SignallingDriver::address()));
    if (!QTest::qWaitFor(
            [&] { return connection.connection_state() == ConnectionState::connected; }, 10000)) {
        throw std::runtime_error("not connected");
    }
    const auto connected_at = Clock::now();

    const EchoProbe probe(connection.audio_sender());
    const auto timed = wait_for(receive(*connection.remote_track(), 125));
    std::vector<AudioFrame> frames;
    for (const auto& entry : timed) {
        frames.push_back(entry.frame);
    }
    const auto match = EchoProbe::find_chirp(frames);
    const auto frame_index = match.offset_samples / AudioFrame::samples_per_channel;
    const auto samples_after_start
        = AudioFrame::samples_per_channel - match.offset_samples % AudioFrame::samples_per_channel;
    const auto chirp_back_at = timed.at(frame_index).arrived_at
        - std::chrono::microseconds(samples_after_start * 1'000'000 / AudioFrame::sample_rate_hz);
    connection.close();

    const auto milliseconds = [](Clock::duration duration) {
        return std::chrono::duration<double, std::milli>(duration).count();
    };
    return {milliseconds(connected_at - offered_at), milliseconds(chirp_back_at - probe.chirp_pushed_at()),
        match.correlation};
}

void report(const char* name, std::vector<double> values)
{
    std::ranges::sort(values);
    std::printf("%-28s median %7.1f ms   min %7.1f   max %7.1f   (n=%zu)\n", name, values[values.size() / 2],
        values.front(), values.back(), values.size());
}

} // namespace

int main(int argc, char* argv[])
{
    const QCoreApplication application(argc, argv);
    const int sessions = argc > 1 ? std::atoi(argv[1]) : 10;
    for (const auto policy : {IceTransportPolicy::all, IceTransportPolicy::relay_only}) {
        std::vector<double> connect_ms;
        std::vector<double> round_trip_ms;
        std::vector<double> correlations;
        for (int session = 0; session < sessions; ++session) {
            const auto figures = run_session(policy);
            connect_ms.push_back(figures.offer_to_connected_ms);
            correlations.push_back(figures.correlation);
            if (figures.correlation > 0.3) {
                round_trip_ms.push_back(figures.round_trip_ms);
            }
        }
        std::printf("%s\n", policy == IceTransportPolicy::all ? "any candidate" : "relay only (TURN)");
        report("offer -> connected", connect_ms);
        std::ranges::sort(correlations);
        std::printf("%-28s median %7.2f      min %7.2f   max %7.2f\n", "chirp correlation",
            correlations[correlations.size() / 2], correlations.front(), correlations.back());
        if (!round_trip_ms.empty()) {
            report("push -> next frame (echo)", round_trip_ms);
        }
    }
    return 0;
}
