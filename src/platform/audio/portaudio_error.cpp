/*
 * Turns PortAudio's result codes into text and exceptions. The exception composes its message when
 * it is built, because the host's details come from PortAudio's record of the last host error,
 * which a later failure can replace.
 */
#include "platform/audio/portaudio_error.h"

#include <fmt/format.h>

namespace talvero::platform {

PortAudioError::PortAudioError(PaError code)
    : std::runtime_error(describe_portaudio_error(code))
    , code_(code)
{
}

std::string describe_portaudio_error(PaError code)
{
    std::string text = fmt::format("{} [PaErrorCode {}]", Pa_GetErrorText(code), code);
    if (code == paUnanticipatedHostError) {
        const PaHostErrorInfo* host = Pa_GetLastHostErrorInfo();
        const PaHostApiIndex index = Pa_HostApiTypeIdToHostApiIndex(host->hostApiType);
        // A negative index means PortAudio has no such host API here; the text then says "unknown
        // API".
        const PaHostApiInfo* api = index >= 0 ? Pa_GetHostApiInfo(index) : nullptr;
        text += fmt::format(": '{}' [{} error {}]", host->errorText != nullptr ? host->errorText : "",
            api != nullptr ? api->name : "unknown API", host->errorCode);
    }
    return text;
}

void throw_on_portaudio_error(PaError code)
{
    if (code < 0) {
        throw PortAudioError(code);
    }
}

} // namespace talvero::platform
