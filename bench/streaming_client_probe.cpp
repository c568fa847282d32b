// Measures the whole streaming client as the backend runs it: chirps played
// as the rig's microphone go through the capture, WebRTC, the stand-in
// service's echo, the received frames and the front end into the virtual
// device. Both sinks' monitors are recorded together, so a chirp's latency is
// the difference of its positions in the two recordings. Also reports the
// client's CPU time and peak resident memory over the streaming. Run it with
// the stand-in services and the audio rig up (see run-streaming-client-probe).

#include "audio_rig.h"
#include "chirp.h"
#include "process_resources.h"
#include "temporary_folder.h"
#include "test_token.h"

#include "audio/frontend.h"
#include "build_settings.h"
#include "client/qt_client.h"

#include <QCoreApplication>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace talvero;
using Clock = std::chrono::steady_clock;

constexpr std::size_t sample_rate_hz = 48000;
constexpr std::size_t chirp_spacing_samples = sample_rate_hz; // one a second
// The echo keeps a chirp above 0.3; the microphone's own monitor holds exact copies.
constexpr double echoed_chirp_found = 0.3;
constexpr double fed_chirp_found = 0.9;
// Longest latency looked for; the next chirp comes a second later.
constexpr std::size_t longest_latency_samples = sample_rate_hz * 600 / 1000;

std::vector<std::int16_t> chirp_every_second(std::chrono::seconds length)
{
    const auto sweep = test::chirp();
    std::vector<std::int16_t> samples(static_cast<std::size_t>(length.count()) * sample_rate_hz);
    for (std::size_t at = sample_rate_hz / 4; at + sweep.size() < samples.size();
         at += chirp_spacing_samples) {
        std::ranges::copy(sweep, samples.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return samples;
}

// The latency of each of the first `clicks` chirps of the microphone's
// recording that came back in the virtual device's recording.
std::vector<double> chirp_latencies_ms(std::span<const std::int16_t> microphone,
    std::span<const std::int16_t> virtual_device, std::size_t clicks)
{
    const std::size_t chirp_samples = test::chirp().size();
    std::vector<double> latencies_ms;
    std::size_t cursor = 0;
    while (
        latencies_ms.size() < clicks && cursor + chirp_spacing_samples + chirp_samples <= microphone.size()) {
        const auto fed = test::find_chirp(microphone.subspan(cursor, chirp_spacing_samples + chirp_samples));
        const std::size_t fed_at = cursor + fed.offset_samples;
        cursor = fed_at + chirp_samples + sample_rate_hz / 4;
        if (fed.correlation < fed_chirp_found
            || fed_at + longest_latency_samples + chirp_samples > virtual_device.size()) {
            continue;
        }
        const auto echoed
            = test::find_chirp(virtual_device.subspan(fed_at, longest_latency_samples + chirp_samples));
        if (echoed.correlation >= echoed_chirp_found) {
            latencies_ms.push_back(static_cast<double>(echoed.offset_samples) * 1000.0 / sample_rate_hz);
        }
    }
    return latencies_ms;
}

double cpu_seconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Figures {
    std::vector<double> latencies_ms;
    double cpu_percent_of_one_core;
    std::size_t peak_resident_kb;
};

Figures measure(std::size_t clicks, std::chrono::seconds streaming)
{
    const test::TemporaryFolder folder;
    const test::SinkPlayback microphone(
        test::microphone_feed_sink, chirp_every_second(streaming + 30s), folder.path());

    audio::WebRTCAudioFrontend frontend{5.0, 20.0, "int16"};
    frontend.set_in_device(test::microphone_display_text);
    frontend.define_device_settings_in(test::microphone_display_text, 48000);
    frontend.set_out_device(test::speakers_display_text);
    frontend.define_device_settings_out(test::speakers_display_text, 48000);
    frontend.create_dstream();

    QtClient client(frontend, std::string(build::service_host));
    client.set_token(test::unsigned_id_token("probe-user"));
    client.set_language("english");
    client.set_gender("female");
    client.set_voice("anna");
    std::atomic<bool> warmed_up = false;
    QObject::connect(
        &client, &QtClient::signalWarmedUp, &client, [&] { warmed_up = true; }, Qt::DirectConnection);
    QObject::connect(
        &client, &QtClient::signalClientError, &client,
        [](const QString& text) { std::fprintf(stderr, "client error: %s\n", qPrintable(text)); },
        Qt::DirectConnection);
    QThread worker;
    worker.setObjectName("conversion");
    client.moveToThread(&worker);
    QObject::connect(&worker, &QThread::started, &client, &QtClient::process);
    worker.start();
    const auto deadline = Clock::now() + 20s;
    while (!warmed_up && Clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    if (!warmed_up) {
        throw std::runtime_error("the client did not warm up");
    }

    // Both recorders start at once: each waits a moment for its stream.
    std::optional<test::SinkRecording> microphone_recording;
    std::optional<test::SinkRecording> virtual_recording;
    std::thread starter([&] { microphone_recording.emplace(test::microphone_feed_sink, folder.path()); });
    virtual_recording.emplace(test::virtual_sink, folder.path());
    starter.join();

    test::reset_peak_resident_memory();
    const double cpu_before_s = cpu_seconds();
    const auto streaming_since = Clock::now();
    std::this_thread::sleep_for(streaming);
    const double cpu_s = cpu_seconds() - cpu_before_s;
    const double wall_s = std::chrono::duration<double>(Clock::now() - streaming_since).count();
    const auto peak_resident_kb = test::ProcessResources::now().peak_resident_kb;

    const auto fed = microphone_recording->finish();
    const auto converted = virtual_recording->finish();
    client.stop();
    worker.quit();
    worker.wait();
    return {chirp_latencies_ms(fed, converted, clicks), 100.0 * cpu_s / wall_s, peak_resident_kb};
}

} // namespace

int main(int argc, char* argv[])
{
    const QCoreApplication application(argc, argv);
    const auto clicks = static_cast<std::size_t>(argc > 1 ? std::atoi(argv[1]) : 20);
    const std::chrono::seconds streaming(argc > 2 ? std::atoi(argv[2]) : 60);
    try {
        auto figures = measure(clicks, streaming);
        auto& latencies_ms = figures.latencies_ms;
        std::ranges::sort(latencies_ms);
        if (latencies_ms.empty()) {
            std::printf("no chirp came back into the virtual device\n");
            return 1;
        }
        std::printf(
            "microphone -> virtual device   median %6.1f ms   min %6.1f   max %6.1f   (%zu of %zu chirps)\n",
            latencies_ms[latencies_ms.size() / 2], latencies_ms.front(), latencies_ms.back(),
            latencies_ms.size(), clicks);
        std::printf("client CPU over %lld s         %6.1f %% of one core\n",
            static_cast<long long>(streaming.count()), figures.cpu_percent_of_one_core);
        std::printf("client peak memory (VmHWM)     %6.1f MB\n",
            static_cast<double>(figures.peak_resident_kb) / 1024.0);
        // Fewer chirps than asked for: the voice stopped coming back within the streaming time.
        return latencies_ms.size() == clicks ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "probe failed: %s\n", error.what());
        return 1;
    }
}
