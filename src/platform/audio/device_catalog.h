#pragma once

#include "platform/audio/direction.h"

#include <portaudio.h>

#include <string>
#include <vector>

namespace talvero::platform {

// A host API as the device selection reads it.
struct HostApiRecord {
    std::string name;
    std::vector<int> devices; // device indices, in the library's order
    int default_input_device = -1;
    int default_output_device = -1;
};

// A device as the device selection reads it.
struct DeviceRecord {
    int index = -1;
    std::string name; // UTF-8
    int hostapi = -1;
    int max_input_channels = 0;
    int max_output_channels = 0;
    double default_samplerate = 0.0;
    double default_high_input_latency = 0.0;
    double default_high_output_latency = 0.0;
};

// One format to check: a device, one direction, 32-bit float samples.
struct FormatQuery {
    int device = -1;
    Direction direction = Direction::input;
    int channels = 0;
    double suggested_latency_s = 0.0;
    double samplerate_hz = 0.0;
};

// The few library calls the device selection makes, so that its rules can be
// checked against any device list.
class DeviceCatalog {
public:
    virtual ~DeviceCatalog() = default;

    [[nodiscard]] virtual std::vector<HostApiRecord> host_apis() const = 0;
    // Index of the default host API; throws PortAudioError when there is none.
    [[nodiscard]] virtual int default_host_api() const = 0;
    [[nodiscard]] virtual std::vector<DeviceRecord> devices() const = 0;
    // paFormatIsSupported (0) or the library's refusal.
    [[nodiscard]] virtual PaError check_format(const FormatQuery& query) const = 0;
    // The refusal's text as describe_portaudio_error gives it.
    [[nodiscard]] virtual std::string error_text(PaError code) const = 0;
};

} // namespace talvero::platform
