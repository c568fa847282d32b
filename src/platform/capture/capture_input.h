#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvero::capture {

// What FFmpeg opens for a microphone: an input format ("dshow", "alsa",
// "pulse", ...), the input's name in it and options of the format.
struct CaptureInput {
    std::string format;
    std::string url;
    // Beyond "sample_rate", which the capture sets itself.
    std::vector<std::pair<std::string, std::string>> options;
    // The option of a format that lets the reader choose how many bytes a
    // read returns (of mono 16-bit samples); none when the format decides.
    std::optional<std::string> read_size_option;

    bool operator==(const CaptureInput&) const = default;
};

// The input for an audio device as the audio library names it (its name
// without the ", " and host API suffix). One definition per platform.
[[nodiscard]] CaptureInput capture_input_for_device(std::string_view device_name);

} // namespace talvero::capture
