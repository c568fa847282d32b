/*
 * Pairs Pa_Initialize with Pa_Terminate; when initialising fails the constructor throws, so the
 * destructor never runs and Pa_Terminate is not called.
 */
#include "platform/audio/portaudio_session.h"

#include "platform/audio/audio_host.h"
#include "platform/audio/portaudio_error.h"

#include <portaudio.h>

namespace talvero::platform {

PortAudioSession::PortAudioSession()
{
    const QuietDeviceProbe quiet;
    throw_on_portaudio_error(Pa_Initialize());
}

PortAudioSession::~PortAudioSession()
{
    Pa_Terminate();
}

} // namespace talvero::platform
