#include "platform/audio/audio_host.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cstdio>

namespace talvero::platform {

namespace {

// ALSA declares its handler variadic; the probing messages are dropped.
void drop_alsa_message(
    const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/, const char* /*fmt*/, ...)
{
}

void drop_jack_message(const char* /*message*/)
{
}

// What JACK itself does with a message when no function is set.
void print_jack_message(const char* message)
{
    std::fputs(message, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace

std::optional<std::string> preferred_host_api()
{
    return "ALSA";
}

// An ALSA PCM of that name, set up by packaging/linux/talvero-virtual-device,
// plays into the sound server's null sink behind the virtual microphone.
std::optional<std::string> virtual_device_name()
{
    return "TalveroAudioDevice, ALSA";
}

QuietDeviceProbe::QuietDeviceProbe()
{
    snd_lib_error_set_handler(&drop_alsa_message);
    jack_set_error_function(&drop_jack_message);
    jack_set_info_function(&drop_jack_message);
}

QuietDeviceProbe::~QuietDeviceProbe()
{
    snd_lib_error_set_handler(nullptr);
    jack_set_error_function(&print_jack_message);
    jack_set_info_function(&print_jack_message);
}

} // namespace talvero::platform
