// Measures the whole streaming client as the backend runs it: chirps played
// as the rig's microphone go through the capture, WebRTC, the stand-in
// service's echo, the received frames and the front end into the virtual
// device. Both sinks' monitors are recorded as the two channels of one
// stream, so a chirp's latency is the difference of its positions in them. Also reports the
// client's CPU time and peak resident memory over the streaming. Run it with
// the stand-in services and the audio rig up (see run-streaming-client-probe).

#include "audio_rig.h"
#include "chirp.h"
#include "process_resources.h"
#include "temporary_folder.h"
#include "test_token.h"
#include "thread_activity.h"

#include "audio/frontend.h"
#include "build_settings.h"
#include "client/qt_client.h"
#include "common/json.h"
#include "platform/http/session.h"
#include "platform/threads/thread_name.h"

#include <QCoreApplication>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <array>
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
#include <utility>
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

// The virtual device queue's depth, sampled every few milliseconds.
class QueueWatch {
public:
    explicit QueueWatch(audio::OutputQueue& queue)
        : sampler_([this, &queue](const std::stop_token& stop) {
            platform::set_current_thread_name("bench-sampler");
            while (!stop.stop_requested()) {
                const auto depth = queue.queued_blocks();
                ++depth_counts_.at(std::min(depth, depth_counts_.size() - 1));
                std::this_thread::sleep_for(3ms);
            }
        })
    {
    }

    // Stops sampling; how often each depth was seen (the last counts every
    // deeper one too).
    const std::array<std::size_t, 4>& finish()
    {
        sampler_.request_stop();
        sampler_.join();
        return depth_counts_;
    }

private:
    std::array<std::size_t, 4> depth_counts_{};
    std::jthread sampler_;
};

// How long the blocks played in between waited in the queue: the queue
// counts each block's wait from its put to the callback that took it.
struct QueueWaits {
    double median_ms = 0.0;
    double mean_ms = 0.0;
    double worst_ms = 0.0;
};

QueueWaits queue_waits_between(
    const audio::OutputQueue::WaitCounts& before, const audio::OutputQueue::WaitCounts& after)
{
    std::uint64_t blocks = 0;
    double total_ms = 0.0;
    QueueWaits waits;
    for (std::size_t ms = 0; ms < before.size(); ++ms) {
        const auto count = after.at(ms) - before.at(ms);
        blocks += count;
        total_ms += static_cast<double>(ms * count);
        if (count > 0) {
            waits.worst_ms = static_cast<double>(ms);
        }
    }
    std::uint64_t seen = 0;
    for (std::size_t ms = 0; ms < before.size() && blocks > 0; ++ms) {
        seen += after.at(ms) - before.at(ms);
        if (2 * seen >= blocks) {
            waits.median_ms = static_cast<double>(ms);
            break;
        }
    }
    waits.mean_ms = blocks > 0 ? total_ms / static_cast<double>(blocks) : 0.0;
    return waits;
}

Json echo_receiver_stats(const std::string& token)
{
    http::Session session;
    const auto reply
        = session.get("https://" + std::string(build::service_host) + "/test/receiver?token=" + token);
    const Json sessions = parse_json(reply.body);
    return sessions.empty() ? Json::object() : sessions.back();
}

struct Figures {
    std::vector<double> latencies_ms;
    double cpu_percent_of_one_core;
    std::size_t peak_resident_kb;
    double wall_s;
    bench::ThreadActivity threads;
    QueueWaits queue_waits;
    std::array<std::size_t, 4> queue_depth_counts;
    std::uint64_t skipped_blocks;
    std::uint64_t dropped_blocks;
    Json echo_before;
    Json echo_after;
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
    const auto token = test::unsigned_id_token("probe-user");
    client.set_token(token);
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

    // One recorder for both: the microphone feed left, the virtual device
    // right, on one clock from one start.
    test::StereoRecording recording(test::microphone_feed_sink, test::virtual_sink, folder.path());

    test::reset_peak_resident_memory();
    const auto echo_before = echo_receiver_stats(token);
    const auto skipped_before = frontend.q_driver().skipped_blocks();
    const auto dropped_before = frontend.q_driver().dropped_blocks();
    const auto waits_before = frontend.q_driver().wait_counts();
    QueueWatch queue_watch(frontend.q_driver());
    const auto threads_before = bench::thread_activity_now();
    const double cpu_before_s = cpu_seconds();
    const auto streaming_since = Clock::now();
    std::this_thread::sleep_for(streaming);
    const double cpu_s = cpu_seconds() - cpu_before_s;
    const auto threads = bench::thread_activity_between(threads_before, bench::thread_activity_now());
    const double wall_s = std::chrono::duration<double>(Clock::now() - streaming_since).count();
    const auto depth_counts = queue_watch.finish();
    const auto queue_waits = queue_waits_between(waits_before, frontend.q_driver().wait_counts());
    const auto peak_resident_kb = test::ProcessResources::now().peak_resident_kb;
    const auto echo_after = echo_receiver_stats(token);

    const auto recorded = recording.finish();
    client.stop();
    worker.quit();
    worker.wait();
    return {chirp_latencies_ms(recorded.left, recorded.right, clicks), 100.0 * cpu_s / wall_s,
        peak_resident_kb, wall_s, threads, queue_waits, depth_counts,
        frontend.q_driver().skipped_blocks() - skipped_before,
        frontend.q_driver().dropped_blocks() - dropped_before, echo_before, echo_after};
}

// The client's own threads: the probe's main thread and sampler left out.
bool is_the_clients(const std::string& name)
{
    return !name.starts_with("bench-") && name != "streaming_clien";
}

Json figures_as_json(const Figures& figures)
{
    Json threads = Json::object();
    double cpu_s = 0.0;
    long long wakeups = 0;
    for (const auto& [name, use] : figures.threads) {
        if (!is_the_clients(name) || (use.cpu_s <= 0.0 && use.wakeups <= 0)) {
            continue;
        }
        cpu_s += use.cpu_s;
        wakeups += use.wakeups;
        threads[name] = {{"cpu_percent", 100.0 * use.cpu_s / figures.wall_s},
            {"wakeups_per_s", static_cast<double>(use.wakeups) / figures.wall_s}};
    }
    const auto delta = [&](const char* key) {
        return figures.echo_after.value(key, 0LL) - figures.echo_before.value(key, 0LL);
    };
    return Json{{"leg", "whole road"}, {"latencies_ms", figures.latencies_ms},
        {"cpu_percent", 100.0 * cpu_s / figures.wall_s},
        {"wakeups_per_s", static_cast<double>(wakeups) / figures.wall_s}, {"threads", threads},
        {"queue_wait_median_ms", figures.queue_waits.median_ms},
        {"queue_wait_mean_ms", figures.queue_waits.mean_ms},
        {"queue_wait_worst_ms", figures.queue_waits.worst_ms},
        {"queue_depth_counts", figures.queue_depth_counts}, {"skipped_blocks", figures.skipped_blocks},
        {"dropped_blocks", figures.dropped_blocks},
        {"echo",
            {{"packets_received", delta("packetsReceived")}, {"packets_discarded", delta("packetsDiscarded")},
                {"concealed_samples", delta("concealedSamples")},
                {"total_samples", delta("totalSamplesReceived")}}},
        {"peak_resident_mb", static_cast<double>(figures.peak_resident_kb) / 1024.0}};
}

} // namespace

int main(int argc, char* argv[])
{
    const QCoreApplication application(argc, argv);
    const auto clicks = static_cast<std::size_t>(argc > 1 ? std::atoi(argv[1]) : 20);
    const std::chrono::seconds streaming(argc > 2 ? std::atoi(argv[2]) : 60);
    try {
        const auto figures = measure(clicks, streaming);
        // The figures keep the chirps' order; the summary's are sorted.
        auto latencies_ms = figures.latencies_ms;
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
        std::printf("%s\n", figures_as_json(figures).dump().c_str());
        // Fewer chirps than asked for: the voice stopped coming back within the streaming time.
        return latencies_ms.size() == clicks ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "probe failed: %s\n", error.what());
        return 1;
    }
}
