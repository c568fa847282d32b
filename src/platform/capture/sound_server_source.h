#pragma once

#include <alsa/asoundlib.h>

#include <optional>
#include <string>

namespace talvero::capture {

// A PCM of the ALSA configuration that records from a sound server speaking
// the PulseAudio protocol (ALSA's "pulse" plugin): which server, if the PCM
// names one, and which source ("default" for the server's default).
struct SoundServerSource {
    std::optional<std::string> server;
    std::string source;

    bool operator==(const SoundServerSource&) const = default;
};

// The sound-server source behind `pcm_name` in the configuration `top`;
// none for a PCM of another type or one that is not defined.
[[nodiscard]] std::optional<SoundServerSource> sound_server_source(
    snd_config_t* top, const std::string& pcm_name);

// The same in the configuration that ALSA itself reads now.
[[nodiscard]] std::optional<SoundServerSource> sound_server_source(const std::string& pcm_name);

} // namespace talvero::capture
