// Measures, against the stand-in service's echo on loopback, how long a peer
// connection takes from the offer to "connected", and the round trip of the
// voice: a chirp pushed into the send branch until it comes back out of
// the received track. Also reads the echo's receiver statistics of each
// session. Prints a summary, or with --json one JSON line per session. Run
// it with the stand-in services up (see run-webrtc-latency-probe and
// run-performance).
//   webrtc_latency_probe [SESSIONS] [all|relay] [STUN_URL] [--json]

#include "echo_probe.h"
#include "signalling_driver.h"
#include "wait_for_task.h"

#include "build_settings.h"
#include "common/json.h"
#include "platform/http/session.h"
#include "platform/webrtc/dtls_warm_up.h"
#include "platform/webrtc/peer_connection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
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
    talvero::Json echo;
};

// What the echo's receiver made of the session so far.
talvero::Json echo_receiver_stats(const QUrl& address)
{
    const auto token = QUrlQuery(address).queryItemValue(QStringLiteral("token")).toStdString();
    talvero::http::Session session;
    const auto reply = session.get(
        "https://" + std::string(talvero::build::service_host) + "/test/receiver?token=" + token);
    const auto sessions = talvero::parse_json(reply.body);
    return sessions.empty() ? talvero::Json::object() : sessions.back();
}

// Runs the event loop until the connection is connected, seen when its state
// changes (the native client polls every millisecond).
bool wait_until_connected(PeerConnection& connection, std::chrono::milliseconds timeout)
{
    QEventLoop loop;
    QObject::connect(
        &connection, &PeerConnection::connection_state_changed, &loop, [&loop](ConnectionState state) {
            if (state == ConnectionState::connected) {
                loop.quit();
            }
        });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    if (connection.connection_state() != ConnectionState::connected) {
        loop.exec();
    }
    return connection.connection_state() == ConnectionState::connected;
}

constexpr std::size_t settle_frames = 50; // one second of 20 ms frames
constexpr std::size_t frames_received = 90; // the probe feeds 2 s: all of it counts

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

SessionFigures run_session(IceTransportPolicy policy, const std::optional<std::string>& stun_url)
{
    PeerConnectionOptions options;
    options.ice_servers = ice_servers_from_build_settings(policy);
    if (stun_url) {
        options.ice_servers.stun_url = *stun_url;
    }
    PeerConnection connection(options);
    connection.add_audio_transceiver(TransceiverDirection::sendrecv);

    const auto address = SignallingDriver::address();
    const auto offered_at = Clock::now();
    wait_for(SignallingDriver::negotiate(connection, address));
    if (!wait_until_connected(connection, 10s)) {
        throw std::runtime_error("not connected");
    }
    const auto connected_at = Clock::now();

    const EchoProbe probe(connection.audio_sender());
    // The echo's figures count from one second in, once its receiver has settled.
    auto timed = wait_for(receive(*connection.remote_track(), settle_frames));
    const auto settled = echo_receiver_stats(address);
    auto rest = wait_for(receive(*connection.remote_track(), frames_received - settle_frames));
    timed.insert(timed.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    std::vector<AudioFrame> frames;
    frames.reserve(timed.size());
    for (const auto& entry : timed) {
        frames.push_back(entry.frame);
    }
    const auto match = EchoProbe::find_chirp(frames);
    const auto frame_index = match.offset_samples / AudioFrame::samples_per_channel;
    const auto samples_after_start
        = AudioFrame::samples_per_channel - match.offset_samples % AudioFrame::samples_per_channel;
    const auto chirp_back_at = timed.at(frame_index).arrived_at
        - std::chrono::microseconds(samples_after_start * 1'000'000 / AudioFrame::sample_rate_hz);
    const auto last = echo_receiver_stats(address);
    talvero::Json echo = talvero::Json::object();
    for (const char* key :
        {"packetsReceived", "packetsDiscarded", "concealedSamples", "totalSamplesReceived"}) {
        echo[key] = last.value(key, 0LL) - settled.value(key, 0LL);
    }
    connection.close();

    const auto milliseconds = [](Clock::duration duration) {
        return std::chrono::duration<double, std::milli>(duration).count();
    };
    return {milliseconds(connected_at - offered_at), milliseconds(chirp_back_at - probe.chirp_pushed_at()),
        match.correlation, std::move(echo)};
}

void report(const char* name, std::vector<double> values)
{
    std::ranges::sort(values);
    std::printf("%-28s median %7.1f ms   min %7.1f   max %7.1f   (n=%zu)\n", name, values[values.size() / 2],
        values.front(), values.back(), values.size());
}

} // namespace

int main(int argc, char* argv[])
try {
    const QCoreApplication application(argc, argv);
    // As the streaming client does when it is built: the first session of
    // the program comes after sign-in, by when the certificate is made.
    const auto warm_up_started = Clock::now();
    const DtlsCertificateWarmUp warm_up;
    if (!QTest::qWaitFor([&] { return warm_up.finished(); }, 10000)) {
        throw std::runtime_error("the DTLS certificate was not made");
    }
    const double warm_up_ms
        = std::chrono::duration<double, std::milli>(Clock::now() - warm_up_started).count();
    const bool json = argc > 1 && std::strcmp(argv[argc - 1], "--json") == 0;
    const int positional = json ? argc - 1 : argc;
    const int sessions = positional > 1 ? std::atoi(argv[1]) : 10;
    std::vector<IceTransportPolicy> policies{IceTransportPolicy::all, IceTransportPolicy::relay_only};
    if (positional > 2) {
        policies
            = {std::strcmp(argv[2], "relay") == 0 ? IceTransportPolicy::relay_only : IceTransportPolicy::all};
    }
    const std::optional<std::string> stun_url
        = positional > 3 ? std::optional<std::string>(argv[3]) : std::nullopt;
    for (const auto policy : policies) {
        const char* policy_name = policy == IceTransportPolicy::all ? "any candidate" : "relay only (TURN)";
        std::vector<double> connect_ms;
        std::vector<double> round_trip_ms;
        std::vector<double> correlations;
        for (int session = 0; session < sessions; ++session) {
            const auto figures = run_session(policy, stun_url);
            if (json) {
                const auto value = [&](const char* key) { return figures.echo.value(key, 0LL); };
                std::printf("%s\n",
                    talvero::Json{{"leg", "webrtc"}, {"client", "project"}, {"session", session},
                        {"policy", policy_name}, {"stun", stun_url.value_or("configured")},
                        {"setup_ms", figures.offer_to_connected_ms}, {"round_trip_ms", figures.round_trip_ms},
                        {"correlation", figures.correlation}, {"dtls_warm_up_ms", warm_up_ms},
                        {"echo",
                            {{"packets_received", value("packetsReceived")},
                                {"packets_discarded", value("packetsDiscarded")},
                                {"concealed_samples", value("concealedSamples")},
                                {"total_samples", value("totalSamplesReceived")}}}}
                        .dump()
                        .c_str());
                std::fflush(stdout);
            }
            connect_ms.push_back(figures.offer_to_connected_ms);
            correlations.push_back(figures.correlation);
            if (figures.correlation > 0.3) {
                round_trip_ms.push_back(figures.round_trip_ms);
            }
        }
        if (json) {
            continue;
        }
        std::printf("%s\n", policy_name);
        report("offer -> connected", connect_ms);
        std::ranges::sort(correlations);
        std::printf("%-28s median %7.2f      min %7.2f   max %7.2f\n", "chirp correlation",
            correlations[correlations.size() / 2], correlations.front(), correlations.back());
        if (!round_trip_ms.empty()) {
            report("push -> next frame (echo)", round_trip_ms);
        }
    }
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
} catch (...) {
    std::fprintf(stderr, "unknown failure\n");
    return 1;
}
