#pragma once

#include "chirp.h"
#include "streaming_client_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace talvero::test {

// A chirp every second, fed as the microphone for the whole test.
inline std::vector<std::int16_t> chirps_for(std::chrono::seconds length)
{
    const auto sweep = chirp();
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
// Three of the microphone's chirps.
constexpr std::chrono::seconds recorded_voice{3};

// The streaming client with the rig's microphone playing chirps.
// NOLINTNEXTLINE(cppcoreguidelines-special-member-functions,cppcoreguidelines-virtual-class-destructor)
class StreamingClientVoice : public StreamingClient {
protected:
    explicit StreamingClientVoice(webrtc::IceServers ice_servers = webrtc::ice_servers_from_build_settings())
        : StreamingClient(std::move(ice_servers))
    {
    }

    // The buffers along the way fill at their own pace, slower on a busy
    // machine: the path flows once the virtual device plays a chirp. The
    // device holds the last session's last sample until a block of this
    // session comes, so that sample counts only after one has been played.
    [[nodiscard]] bool voice_reaches_the_virtual_device(std::uint64_t played_before)
    {
        return eventually(
            [&] { return blocks_played() > played_before && frontend_.q_driver().last_sample() != 0; },
            std::chrono::seconds(20));
    }

    // Records the virtual device for `length`: whether the microphone's chirps
    // are in it.
    [[nodiscard]] bool chirps_reach_the_virtual_device(std::chrono::seconds length = recorded_voice)
    {
        SinkRecording recording(virtual_sink, folder_.path());
        std::this_thread::sleep_for(length);
        return find_chirp(recording.finish()).correlation > chirp_found;
    }

    SinkPlayback microphone_{microphone_feed_sink, chirps_for(std::chrono::seconds(60)), folder_.path()};
};

} // namespace talvero::test
