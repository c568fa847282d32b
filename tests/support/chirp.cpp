#include "chirp.h"

#include <cmath>
#include <numbers>

namespace talvero::test {

namespace {

constexpr std::size_t decimation = 4; // the search runs at 12 kHz
constexpr double chirp_start_hz = 200.0;
constexpr double chirp_end_hz = 1000.0;
constexpr double chirp_amplitude = 12000.0;
constexpr std::size_t segments = 6; // of 50 ms
constexpr std::size_t search_slack = 240; // 20 ms at 12 kHz

constexpr int sample_rate_hz = 48000;
constexpr std::size_t chirp_samples = sample_rate_hz * 300 / 1000;

std::vector<double> decimated(std::span<const std::int16_t> samples)
{
    std::vector<double> result(samples.size() / decimation);
    for (std::size_t i = 0; i < result.size(); ++i) {
        double sum = 0;
        for (std::size_t j = 0; j < decimation; ++j) {
            sum += samples[i * decimation + j];
        }
        result[i] = sum / static_cast<double>(decimation);
    }
    return result;
}

struct SegmentMatch {
    double correlation;
    std::size_t offset;
};

// The normalised correlation of `pattern` with `received` at its best lag
// in [first_lag, last_lag).
SegmentMatch best_match(std::span<const double> received, std::span<const double> pattern,
    std::size_t first_lag, std::size_t last_lag)
{
    double pattern_energy = 0;
    for (const double value : pattern) {
        pattern_energy += value * value;
    }
    SegmentMatch best{0.0, first_lag};
    for (std::size_t lag = first_lag; lag < last_lag && lag + pattern.size() <= received.size(); ++lag) {
        double product = 0;
        double energy = 0;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            product += received[lag + i] * pattern[i];
            energy += received[lag + i] * received[lag + i];
        }
        if (energy > 0) {
            const double correlation = product / std::sqrt(energy * pattern_energy);
            if (correlation > best.correlation) {
                best = SegmentMatch{correlation, lag};
            }
        }
    }
    return best;
}

} // namespace

std::vector<std::int16_t> chirp()
{
    const auto count = chirp_samples;
    const double duration_s = static_cast<double>(count) / sample_rate_hz;
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sample_rate_hz;
        const double phase = 2 * std::numbers::pi
            * (chirp_start_hz * t + (chirp_end_hz - chirp_start_hz) * t * t / (2 * duration_s));
        samples[i] = static_cast<std::int16_t>(chirp_amplitude * std::sin(phase));
    }
    return samples;
}

ChirpMatch find_chirp(std::span<const std::int16_t> samples)
{
    const auto received = decimated(samples);
    const auto pattern = decimated(chirp());
    const std::size_t segment_length = pattern.size() / segments;

    // The first segment anywhere that leaves room for the whole chirp (a
    // chirp cut off by the recording's end would score its first segment
    // alone), each later one near where it belongs: the far end's jitter
    // buffer may stretch or shrink the audio a little.
    const std::size_t last_start
        = received.size() >= pattern.size() ? received.size() - pattern.size() + 1 : 0;
    const auto first = best_match(received, std::span(pattern).first(segment_length), 0, last_start);
    double correlation_sum = first.correlation;
    for (std::size_t segment = 1; segment < segments; ++segment) {
        const auto expected = first.offset + segment * segment_length;
        const auto from = expected > search_slack ? expected - search_slack : 0;
        correlation_sum
            += best_match(received, std::span(pattern).subspan(segment * segment_length, segment_length),
                from, expected + search_slack)
                   .correlation;
    }
    return ChirpMatch{correlation_sum / static_cast<double>(segments), first.offset * decimation};
}

} // namespace talvero::test
