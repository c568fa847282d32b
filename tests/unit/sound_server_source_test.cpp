/*
 * Loads a small ALSA configuration from text and checks which PCM names are read as a sound server
 * source and which give nothing. The helper returns the parsed tree in an owning handle, and each
 * parameterised case builds its own tree, so the cases share no state.
 */
#include "common/c_handle.h"
#include "platform/capture/sound_server_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace talvero::capture {
namespace {

using ConfigHandle = CHandle<snd_config_t, &snd_config_delete>;

// A configuration of the shapes users write in ~/.asoundrc.
ConfigHandle configuration()
{
    static constexpr const char* text = R"(
pcm.named { type pulse device "Mic.monitor" }
pcm.remote { type pulse server "tcp:192.0.2.7" device "Desk" }
pcm.server_default { type pulse }
pcm.empty_device { type pulse device "" }
pcm.card { type hw card 0 }
pcm.alias "named"
pcm.chained { type plug slave.pcm "named" }
)";
    snd_config_t* top = nullptr;
    snd_input_t* input = nullptr;
    EXPECT_EQ(snd_config_top(&top), 0);
    // Owns the tree from here on. top stays a plain pointer for the load below and must not be
    // deleted separately.
    ConfigHandle owned(top);
    EXPECT_EQ(snd_input_buffer_open(&input, text, static_cast<ssize_t>(std::strlen(text))), 0);
    EXPECT_EQ(snd_config_load(top, input), 0);
    snd_input_close(input);
    return owned;
}

struct PcmCase {
    const char* pcm;
    // Empty where the PCM must not be read as a sound server source.
    std::optional<SoundServerSource> expected;
};

class SoundServerSourceOf : public testing::TestWithParam<PcmCase> { };

TEST_P(SoundServerSourceOf, ReadsThePulsePlugin)
{
    const auto top = configuration();
    EXPECT_EQ(sound_server_source(top.get(), GetParam().pcm), GetParam().expected);
}

// A missing device and an empty one both give "default", and an alias gives what its target gives.
// The PCM names double as test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Pcms, SoundServerSourceOf,
    testing::Values(PcmCase{"named", SoundServerSource{std::nullopt, "Mic.monitor"}},
        PcmCase{"remote", SoundServerSource{"tcp:192.0.2.7", "Desk"}},
        PcmCase{"server_default", SoundServerSource{std::nullopt, "default"}},
        PcmCase{"empty_device", SoundServerSource{std::nullopt, "default"}},
        PcmCase{"alias", SoundServerSource{std::nullopt, "Mic.monitor"}},
        // A plugin in front of the sound server stays ALSA's to open.
        PcmCase{"chained", std::nullopt}, PcmCase{"card", std::nullopt}, PcmCase{"undefined", std::nullopt}),
    [](const testing::TestParamInfo<PcmCase>& param) { return std::string(param.param.pcm); });

} // namespace
} // namespace talvero::capture
