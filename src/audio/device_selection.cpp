/*
 * Takes a snapshot of PortAudio's host APIs and devices at construction and answers later lookups
 * from it, while format checks still go to the catalog. A display text such as "* Mic" becomes a
 * qualified name, the name is resolved to a record, and the record's candidate rates are checked
 * one by one. The answers gather in format_accepted_, which const methods fill without a lock, so
 * calls that ask for rates must not overlap on one object. The choice of a rate reads those
 * answers, then asks again for the rate it picked.
 */
#include "audio/device_selection.h"

#include "common/exceptions.h"
#include "platform/audio/audio_host.h"
#include "platform/audio/portaudio_catalog.h"
#include "platform/audio/portaudio_error.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace talvero::audio {

namespace {

std::string_view direction_name(Direction direction)
{
    return direction == Direction::input ? "input" : "output";
}

// A count of zero also serves as the sign that a device does not work in that direction.
int channels(const DeviceRecord& device, Direction direction)
{
    return direction == Direction::input ? device.max_input_channels : device.max_output_channels;
}

// Asks for the device's full channel count at its high default latency, the same latency the front
// end's stream requests suggest.
PaError check_format(
    const platform::DeviceCatalog& catalog, const DeviceRecord& record, Direction direction, int samplerate)
{
    const bool input = direction == Direction::input;
    return catalog.check_format({record.index, direction, channels(record, direction),
        input ? record.default_high_input_latency : record.default_high_output_latency,
        static_cast<double>(samplerate)});
}

// The required rate when accepted, else the next higher one, else the highest.
int closest_accepted(const std::vector<int>& accepted, int required_samplerate)
{
    if (std::ranges::find(accepted, required_samplerate) != accepted.end()) {
        return required_samplerate;
    }
    // Needs an ascending list that is not empty. With 44100 and 48000 accepted, a required 16000
    // gives 44100 and a required 96000 gives 48000.
    const auto higher = std::ranges::upper_bound(accepted, required_samplerate);
    return higher != accepted.end() ? *higher : accepted.back();
}

} // namespace

SoundDevice::SoundDevice(std::optional<std::string> hostapi)
    : SoundDevice(std::move(hostapi), std::make_unique<const platform::PortAudioCatalog>())
{
}

SoundDevice::SoundDevice(
    std::optional<std::string> hostapi, std::unique_ptr<const platform::DeviceCatalog> catalog)
    : catalog_(std::move(catalog))
    , hostapi_(std::move(hostapi))
{
    // Comes after catalog_ and hostapi_ are set, as it reads both; an exception from it ends the
    // construction.
    update_devicelist();
}

// The order matters: default_device reads devices_ and qualified_name reads all_hostapis_, so both
// are filled before those calls. main_hostapi_ is a copy and does not depend on the vector it came
// from.
void SoundDevice::update_devicelist()
{
    all_hostapis_ = catalog_->host_apis();
    if (hostapi_ && !hostapi_->empty()) {
        const auto found = std::ranges::find(all_hostapis_, *hostapi_, &HostApiRecord::name);
        if (found == all_hostapis_.end()) {
            throw LookupError(fmt::format("No host API named '{}'", *hostapi_));
        }
        main_hostapi_ = *found;
    } else {
        // A negative index becomes a huge one in the cast, so at() throws std::out_of_range
        // instead of reading outside the list.
        main_hostapi_ = all_hostapis_.at(static_cast<std::size_t>(catalog_->default_host_api()));
    }
    devices_ = catalog_->devices();
    default_input_device_ = default_device(main_hostapi_.default_input_device, Direction::input);
    default_output_device_ = default_device(main_hostapi_.default_output_device, Direction::output);
    input_devices_.clear();
    output_devices_.clear();
    // The virtual device carries the converted voice: as the microphone it
    // would feed that voice back into the conversion.
    const std::optional<std::string> virtual_device = platform::virtual_device_name();
    for (const int index : main_hostapi_.devices) {
        const DeviceRecord& device = devices_.at(static_cast<std::size_t>(index));
        // Without a virtual device the optional has no value and compares unequal to every name,
        // so no input is left out.
        if (device.max_input_channels > 0 && qualified_name(device) != virtual_device) {
            input_devices_.push_back(device);
        }
        // Not an else branch: a device with channels both ways belongs in both lists, and the
        // virtual device stays among the outputs.
        if (device.max_output_channels > 0) {
            output_devices_.push_back(device);
        }
    }
}

// PortAudio marks a missing default with a negative index. That, an index past the list and a
// device without channels in this direction all give no value, so callers need only one test.
std::optional<DeviceRecord> SoundDevice::default_device(int index, Direction direction) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= devices_.size()
        || channels(devices_[static_cast<std::size_t>(index)], direction) <= 0) {
        return std::nullopt;
    }
    return devices_[static_cast<std::size_t>(index)];
}

// The index is PortAudio's own, used as a position in devices_, and not a position in the lists
// split by direction. An index out of range throws std::out_of_range.
const DeviceRecord& SoundDevice::device_record(int index) const
{
    return devices_.at(static_cast<std::size_t>(index));
}

// Cuts the two characters of marker and space that _device_list puts in front and adds the host
// API, so "* Mic" becomes "Mic, ALSA" when that API is in use. The min keeps substr from throwing
// on a text shorter than two characters.
std::string SoundDevice::devstr_to_name(std::string_view devstr) const
{
    return fmt::format("{}, {}", devstr.substr(std::min<std::size_t>(2, devstr.size())), main_hostapi_.name);
}

DeviceList SoundDevice::devices_in() const
{
    return _device_list(default_input_device_, input_devices_);
}

DeviceList SoundDevice::devices_out() const
{
    return _device_list(default_output_device_, output_devices_);
}

// Marks by name, not by index, so devices that share the default's name are all marked and the
// last one sets the index. With the default "Mic", the names Mic, Line, Mic give "* Mic", "
// Line", "* Mic" and index 2.
DeviceList SoundDevice::_device_list(
    const std::optional<DeviceRecord>& default_device, const std::vector<DeviceRecord>& devlist)
{
    DeviceList list;
    for (std::size_t position = 0; position < devlist.size(); ++position) {
        const bool is_default = default_device && devlist[position].name == default_device->name;
        if (is_default) {
            list.default_index = static_cast<int>(position);
        }
        list.devices.push_back(fmt::format("{} {}", is_default ? '*' : ' ', devlist[position].name));
    }
    return list;
}

// An API index outside the list, negative ones included, leaves the part after the comma empty
// instead of failing.
std::string SoundDevice::qualified_name(const DeviceRecord& device) const
{
    const auto api = static_cast<std::size_t>(device.hostapi);
    return fmt::format("{}, {}", device.name, api < all_hostapis_.size() ? all_hostapis_[api].name : "");
}

// Searches the devices of all host APIs, not just the chosen one, because the qualified name
// already tells them apart. The reference points into devices_, so it must not outlive this
// object.
const DeviceRecord& SoundDevice::resolve_device(
    std::string_view qualified_name_text, Direction direction) const
{
    std::vector<const DeviceRecord*> matches;
    for (const DeviceRecord& device : devices_) {
        if (channels(device, direction) > 0 && qualified_name(device) == qualified_name_text) {
            matches.push_back(&device);
        }
    }
    if (matches.empty()) {
        throw InvalidValueError(
            fmt::format("No {} device matching '{}'", direction_name(direction), qualified_name_text));
    }
    if (matches.size() > 1) {
        std::string text = fmt::format(
            "Multiple {} devices found for '{}':", direction_name(direction), qualified_name_text);
        for (const DeviceRecord* device : matches) {
            // The matches share one qualified name, so the index is what tells them apart in the
            // message.
            text += fmt::format("\n[{}] {}", device->index, qualified_name(*device));
        }
        throw InvalidValueError(text);
    }
    return *matches.front();
}

// Walks the candidates in table order, which keeps the result ascending as closest_accepted needs.
// Only a plain yes or an invalid-rate answer is kept; a rate refused for another reason is left
// out of this result but asked again on the next call.
std::vector<int> SoundDevice::supported_samplerates(std::string_view device, Direction direction) const
{
    const DeviceRecord& record = resolve_device(devstr_to_name(device), direction);
    const bool input = direction == Direction::input;
    const int channel_count = channels(record, direction);
    const double latency_s = input ? record.default_high_input_latency : record.default_high_output_latency;
    std::vector<int> accepted;
    for (const int samplerate : input ? available_sampletates_in : available_sampletates_out) {
        FormatKey key{qualified_name(record), direction, channel_count, latency_s, samplerate};
        auto known = format_accepted_.find(key);
        if (known == format_accepted_.end()) {
            const PaError result = check_format(*catalog_, record, direction, samplerate);
            if (result != paNoError && result != paInvalidSampleRate) {
                // Another refusal (a busy device, a server that went away)
                // may not last: printed and asked again next time.
                const std::string text = catalog_->error_text(result) + '\n';
                std::fputs(text.c_str(), stdout);
                continue;
            }
            // The key is moved only here, after the last use of it in this round.
            known = format_accepted_.emplace(std::move(key), result == paNoError).first;
        }
        if (known->second) {
            accepted.push_back(samplerate);
        }
    }
    return accepted;
}

std::vector<int> SoundDevice::supported_sampletes_in(std::string_view device) const
{
    return supported_samplerates(device, Direction::input);
}

std::vector<int> SoundDevice::supported_sampletes_out(std::string_view device) const
{
    return supported_samplerates(device, Direction::output);
}

// Matches on name and direction alone, so answers for that device go whatever channel count or
// latency they were asked with.
void SoundDevice::forget_formats(const std::string& device_name, Direction direction) const
{
    std::erase_if(format_accepted_, [&](const auto& answer) {
        return answer.first.qualified_name == device_name && answer.first.direction == direction;
    });
}

// Works in up to two passes. If 48000 was kept as accepted but is refused now, the device's
// answers are dropped and all candidate rates are asked again; the choice is then made from the
// fresh list. A first list that is already empty goes straight to the errors below.
int SoundDevice::define_device_samplerate(
    std::string_view device, int required_samplerate, Direction direction) const
{
    std::vector<int> accepted = supported_samplerates(device, direction);
    if (!accepted.empty()) {
        // The answers are kept, but the sound server behind them may have
        // gone since: the rate chosen is asked again, and on a refusal every
        // rate of the device is.
        const DeviceRecord& record = resolve_device(devstr_to_name(device), direction);
        const int chosen = closest_accepted(accepted, required_samplerate);
        if (check_format(*catalog_, record, direction, chosen) == paNoError) {
            return chosen;
        }
        forget_formats(qualified_name(record), direction);
        accepted = supported_samplerates(device, direction);
    }
    if (accepted.empty()) {
        // A device that refuses the rates, or no device at all: a sound
        // server that is down fails every check with an error of its own.
        const DeviceRecord& record = resolve_device(devstr_to_name(device), direction);
        if (check_format(*catalog_, record, direction, required_samplerate) != paInvalidSampleRate) {
            throw InvalidValueError(
                fmt::format("No sound server or audio device answers for the {} device '{}'",
                    direction_name(direction), devstr_to_name(device)));
        }
        // An invalid-rate answer shows that the device could be reached, so the message blames the
        // rates. Both directions share one table, which is why the input table serves here.
        throw InvalidValueError(fmt::format("The {} device '{}' accepts none of the sample rates {} Hz",
            direction_name(direction), devstr_to_name(device), fmt::join(available_sampletates_in, ", ")));
    }
    // These answers come from the second pass, made a moment ago, so the rate is not checked once
    // more.
    return closest_accepted(accepted, required_samplerate);
}

int SoundDevice::define_device_samplerate_in(std::string_view device, int required_samplerate) const
{
    return define_device_samplerate(device, required_samplerate, Direction::input);
}

int SoundDevice::define_device_samplerate_out(std::string_view device, int required_samplerate) const
{
    return define_device_samplerate(device, required_samplerate, Direction::output);
}

int SoundDevice::define_device_blocksize(int actual_samplerate, double min_latency_ms)
{
    // Frames needed for the latency, with any fraction dropped. 44100 Hz and 10 ms need 441 frames
    // and get 448; 48000 Hz and 50 ms need 2400 and get the largest size, 2048.
    const auto required
        = static_cast<long long>(static_cast<double>(actual_samplerate) * min_latency_ms / 1000.0);
    // NOLINTNEXTLINE(readability-qualified-auto): an iterator, a pointer only in some standard libraries
    const auto fitting = std::ranges::lower_bound(
        block_sizes, required, {}, [](int size) { return static_cast<long long>(size); });
    return fitting != block_sizes.end() ? *fitting : block_sizes.back();
}

// Compares the bare library name, without marker or host API, and ignores the direction.
bool SoundDevice::check_exists(std::string_view devstr) const
{
    return std::ranges::any_of(
        devices_, [devstr](const DeviceRecord& device) { return device.name == devstr; });
}

// The index is a position in the input list, the same as in devices_in(), and not PortAudio's
// device index. A position past the end throws std::out_of_range.
double SoundDevice::default_samplerate_in(std::size_t device_index) const
{
    return input_devices_.at(device_index).default_samplerate;
}

double SoundDevice::default_samplerate_out(std::size_t device_index) const
{
    return output_devices_.at(device_index).default_samplerate;
}

} // namespace talvero::audio
