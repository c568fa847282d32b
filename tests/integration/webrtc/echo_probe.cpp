/*
 * Builds a signal with a chirp at a known place, feeds it to an audio sender at the pace of real
 * time, and looks for the chirp in received frames. The constructor starts the feeding thread,
 * which pushes 100 chunks in two seconds unless the probe is destroyed earlier.
 */
#include "echo_probe.h"

#include "chirp.h"
#include "platform/threads/thread_name.h"

#include <span>

namespace talvero::test {

namespace {

constexpr std::size_t chunk_samples = 960; // 20 ms

// At 48000 Hz the 400 ms lead-in gives 48000 * 400 / 1000 = 19200 samples.
constexpr std::size_t samples_in(std::chrono::milliseconds duration)
{
    return static_cast<std::size_t>(EchoProbe::sample_rate_hz * duration.count() / 1000);
}

} // namespace

std::vector<std::int16_t> EchoProbe::signal()
{
    // The vector starts as 96000 zeros, so whatever the chirp does not overwrite is the silence
    // around it.
    std::vector<std::int16_t> samples(samples_in(total_length));
    const auto sweep = test::chirp();
    std::ranges::copy(sweep, samples.begin() + static_cast<std::ptrdiff_t>(samples_in(lead_in)));
    return samples;
}

EchoProbe::EchoProbe(std::shared_ptr<webrtc::AudioSender> sender)
    : started_at_(std::chrono::steady_clock::now())
    , feeder_([sender = std::move(sender), start = started_at_](const std::stop_token& stop) {
        platform::set_current_thread_name("echo-probe");
        const auto samples = signal();
        auto next = start;
        for (std::size_t at = 0; at + chunk_samples <= samples.size() && !stop.stop_requested();
             at += chunk_samples) {
            std::this_thread::sleep_until(next);
            sender->push(std::span(samples).subspan(at, chunk_samples));
            // Counting from the planned time, not from now, keeps a late wake-up from delaying all
            // later chunks.
            next += std::chrono::milliseconds(20);
        }
    })
{
}

std::chrono::steady_clock::time_point EchoProbe::chirp_pushed_at() const
{
    // The lead-in is exactly 20 chunks, so the chirp begins with the chunk that is due 400 ms
    // after the start.
    return started_at_ + lead_in;
}

EchoProbe::Match EchoProbe::find_chirp(const std::vector<webrtc::AudioFrame>& frames)
{
    std::vector<std::int16_t> first_channel;
    for (const auto& frame : frames) {
        for (std::size_t i = 0; i < frame.interleaved_samples.size();
             i += webrtc::AudioFrame::channel_count) {
            first_channel.push_back(frame.interleaved_samples[i]);
        }
    }
    const ChirpMatch match = test::find_chirp(first_channel);
    return Match{match.correlation, match.offset_samples};
}

} // namespace talvero::test
