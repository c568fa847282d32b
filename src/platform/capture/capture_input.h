#pragma once

#include <string>
#include <string_view>

namespace talvero::capture {

// What FFmpeg opens for a microphone: an input format ("dshow", "alsa", ...)
// and the input's name in it.
struct CaptureInput {
    std::string format;
    std::string url;
};

// The input for an audio device as the audio library names it (its name
// without the ", " and host API suffix). One definition per platform.
[[nodiscard]] CaptureInput capture_input_for_device(std::string_view device_name);

} // namespace talvero::capture
