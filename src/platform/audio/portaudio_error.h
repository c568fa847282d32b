#pragma once

#include <portaudio.h>

#include <stdexcept>
#include <string>

namespace talvero::platform {

// A refusal of the audio library. `what()` is its text as
// describe_portaudio_error gives it.
class PortAudioError : public std::runtime_error {
public:
    explicit PortAudioError(PaError code);

    [[nodiscard]] PaError code() const noexcept { return code_; }

private:
    PaError code_;
};

// PortAudio's text for `code`, then " [PaErrorCode ", the code and "]"; for an
// unanticipated host error also ": '", the host's text, "' [", the host API's
// name, " error ", the host's code and "]".
[[nodiscard]] std::string describe_portaudio_error(PaError code);

// Throws PortAudioError unless `code` is paNoError or a non-negative count.
void throw_on_portaudio_error(PaError code);

} // namespace talvero::platform
