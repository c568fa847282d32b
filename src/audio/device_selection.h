#pragma once

#include "audio/device_list.h"
#include "platform/audio/device_catalog.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace talvero::audio {

using platform::DeviceRecord;
using platform::Direction;
using platform::HostApiRecord;

// Device and format selection over the audio library: the devices of one
// host API split by direction, their display texts and qualified names
// ("name, host API"), the candidate rates a device accepts, and the rate and
// block size to use. Opens no stream.
class SoundDevice {
public:
    // Candidate rates in Hz, ascending, the same for both directions.
    static constexpr std::array<int, 7> available_sampletates_in{
        16000, 22050, 24000, 44100, 48000, 96000, 128000};
    static constexpr std::array<int, 7> available_sampletates_out = available_sampletates_in;
    static constexpr std::array<int, 30> block_sizes{128, 144, 160, 192, 224, 256, 288, 320, 352, 384, 416,
        448, 480, 512, 576, 640, 704, 768, 832, 896, 960, 1024, 1152, 1280, 1408, 1536, 1664, 1792, 1920,
        2048};

    // Reads the devices of `hostapi` (PortAudio's default host API when it has
    // no value or is empty) through the real library.
    explicit SoundDevice(std::optional<std::string> hostapi = std::nullopt);
    SoundDevice(std::optional<std::string> hostapi, std::unique_ptr<const platform::DeviceCatalog> catalog);

    [[nodiscard]] const std::optional<std::string>& hostapi() const noexcept { return hostapi_; }
    [[nodiscard]] const HostApiRecord& main_hostapis() const noexcept { return main_hostapi_; }

    [[nodiscard]] std::string devstr_to_name(std::string_view devstr) const;
    [[nodiscard]] DeviceList devices_in() const;
    [[nodiscard]] DeviceList devices_out() const;
    [[nodiscard]] static DeviceList _device_list(
        const std::optional<DeviceRecord>& default_device, const std::vector<DeviceRecord>& devlist);

    // Candidate rates the device of a display text accepts, ascending. Throws
    // InvalidValueError when its qualified name matches no device of that
    // direction, or several. The library's answers (accepted or not at that
    // rate) are kept per device and rate: each check costs a sound-server
    // connection, and a start asks again for the chosen devices.
    [[nodiscard]] std::vector<int> supported_sampletes_in(std::string_view device) const;
    [[nodiscard]] std::vector<int> supported_sampletes_out(std::string_view device) const;

    // The required rate when accepted, else the next higher accepted one, else
    // the highest. Throws InvalidValueError when the device accepts none.
    [[nodiscard]] int define_device_samplerate_in(std::string_view device, int required_samplerate) const;
    [[nodiscard]] int define_device_samplerate_out(std::string_view device, int required_samplerate) const;

    // The smallest table size that holds `min_latency_ms` at the rate (2048 at most).
    [[nodiscard]] static int define_device_blocksize(int actual_samplerate, double min_latency_ms);

    // Whether a device of any host API bears exactly that name.
    [[nodiscard]] bool check_exists(std::string_view devstr) const;
    [[nodiscard]] double default_samplerate_in(std::size_t device_index) const;
    [[nodiscard]] double default_samplerate_out(std::size_t device_index) const;

    // The one device of that direction whose qualified name is `qualified_name`.
    // Throws InvalidValueError ("No input device matching ...", "Multiple ...").
    [[nodiscard]] const DeviceRecord& resolve_device(
        std::string_view qualified_name, Direction direction) const;

    // The record of a device of any host API, by device index.
    [[nodiscard]] const DeviceRecord& device_record(int index) const;

private:
    void update_devicelist();
    [[nodiscard]] std::vector<int> supported_samplerates(std::string_view device, Direction direction) const;
    [[nodiscard]] int define_device_samplerate(
        std::string_view device, int required_samplerate, Direction direction) const;
    // Drops the kept format answers of one device.
    void forget_formats(const std::string& device_name, Direction direction) const;
    // No value when the host API has no default device of that direction.
    [[nodiscard]] std::optional<DeviceRecord> default_device(int index, Direction direction) const;
    [[nodiscard]] std::string qualified_name(const DeviceRecord& device) const;

    // A device's format, as far as the answer depends on it.
    struct FormatKey {
        std::string qualified_name;
        Direction direction = Direction::input;
        int channels = 0;
        double suggested_latency_s = 0.0;
        int samplerate_hz = 0;
        bool operator<(const FormatKey& other) const
        {
            return std::tie(qualified_name, direction, channels, suggested_latency_s, samplerate_hz)
                < std::tie(other.qualified_name, other.direction, other.channels, other.suggested_latency_s,
                    other.samplerate_hz);
        }
    };

    std::unique_ptr<const platform::DeviceCatalog> catalog_;
    mutable std::map<FormatKey, bool> format_accepted_;
    std::vector<DeviceRecord> output_devices_;
    std::vector<DeviceRecord> input_devices_;
    std::optional<DeviceRecord> default_output_device_;
    std::optional<DeviceRecord> default_input_device_;
    std::vector<DeviceRecord> devices_;
    std::vector<HostApiRecord> all_hostapis_;
    HostApiRecord main_hostapi_;
    std::optional<std::string> hostapi_;
};

} // namespace talvero::audio
