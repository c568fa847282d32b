#pragma once

namespace talvero::platform {

// Keeps PortAudio initialised while it lives. PortAudio counts these, so
// every owner of devices or streams holds one of its own.
class PortAudioSession {
public:
    // Throws PortAudioError when the library cannot start.
    PortAudioSession();
    ~PortAudioSession();
    PortAudioSession(const PortAudioSession&) = delete;
    PortAudioSession& operator=(const PortAudioSession&) = delete;
};

} // namespace talvero::platform
