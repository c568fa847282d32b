/*
 * Runs SoundDevice against FakeCatalog, which stands in for the audio library with a device list
 * in memory and scripted answers to format checks. A test shapes the catalogue first, then hands
 * its ownership to SoundDevice and looks at the results: marked device lists, name matching, the
 * choice of sample rate and the errors. Tests that count library calls keep a reference to the
 * catalogue and read its query log. The block size tests need no catalogue, as that calculation is
 * static.
 */
#include "audio/device_selection.h"
#include "common/exceptions.h"
#include "platform/audio/portaudio_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace {

using talvero::InvalidValueError;
using talvero::audio::DeviceList;
using talvero::audio::SoundDevice;
using talvero::platform::DeviceCatalog;
using talvero::platform::DeviceRecord;
using talvero::platform::Direction;
using talvero::platform::FormatQuery;
using talvero::platform::HostApiRecord;

// A device list of our own making, with the library's answers to format checks.
class FakeCatalog final : public DeviceCatalog {
public:
    std::vector<HostApiRecord> apis;
    std::vector<DeviceRecord> records;
    int default_api = 0;
    // By default every candidate rate passes; a test narrows the set to force another choice.
    std::set<int> accepted_rates{16000, 22050, 24000, 44100, 48000, 96000, 128000};
    std::map<int, PaError> refusals; // by rate, other than paInvalidSampleRate
    // Mutable because check_format is const. It holds the queries in the order they were asked, so
    // tests can check both their number and their content.
    mutable std::vector<FormatQuery> queries;

    // The index is the position in records, counted across all host APIs, and the device is also
    // entered in its API's own list. The API has to exist already: at() throws for an unknown one.
    int add_device(int api, const std::string& name, int inputs, int outputs)
    {
        const int index = static_cast<int>(records.size());
        records.push_back({index, name, api, inputs, outputs, 48000.0, 0.1, 0.2});
        apis.at(static_cast<std::size_t>(api)).devices.push_back(index);
        return index;
    }

    std::vector<HostApiRecord> host_apis() const override { return apis; }
    int default_host_api() const override { return default_api; }
    std::vector<DeviceRecord> devices() const override { return records; }
    PaError check_format(const FormatQuery& query) const override
    {
        queries.push_back(query);
        const int rate = static_cast<int>(query.samplerate_hz);
        // Refusals are looked up first, so a rate that is in both collections is refused with the
        // scripted code.
        if (const auto refusal = refusals.find(rate); refusal != refusals.end()) {
            return refusal->second;
        }
        return accepted_rates.contains(rate) ? paNoError : paInvalidSampleRate;
    }
    std::string error_text(PaError code) const override { return "refused " + std::to_string(code); }
};

// Two host APIs: "Windows WASAPI" with a speaker, a line input and a headset
// that has both directions; "MME" with one device.
std::unique_ptr<FakeCatalog> two_host_apis()
{
    auto catalog = std::make_unique<FakeCatalog>();
    catalog->apis = {{"MME", {}, -1, -1}, {"Windows WASAPI", {}, -1, -1}};
    catalog->add_device(0, "Speakers (USB Audio)", 0, 2);
    // The same name exists under both APIs, so only the API part of a qualified name tells them
    // apart. Indexes: 0 for the MME speakers, 1 for these, 2 for the line input, 3 for the
    // headset.
    const int speakers = catalog->add_device(1, "Speakers (USB Audio)", 0, 2);
    const int line_in = catalog->add_device(1, "Line In", 2, 0);
    catalog->add_device(1, "Headset", 1, 1);
    catalog->apis[1].default_output_device = speakers;
    catalog->apis[1].default_input_device = line_in;
    catalog->apis[0].default_output_device = 0;
    catalog->apis[0].default_input_device = line_in;
    return catalog;
}

// Takes the catalogue over; a test that wants to watch or change it later has to take a reference
// before this call.
SoundDevice wasapi(std::unique_ptr<FakeCatalog> catalog)
{
    return {std::string("Windows WASAPI"), std::move(catalog)};
}

TEST(DeviceSelection, ListsEachDirectionWithTheDefaultMarked)
{
    const SoundDevice audio = wasapi(two_host_apis());
    // The default index counts within the direction's list, not over all devices: the speakers are
    // device 1 but entry 0 here. The headset has a channel each way and so appears in both lists.
    EXPECT_EQ(audio.devices_out(), (DeviceList{0, {"* Speakers (USB Audio)", "  Headset"}}));
    EXPECT_EQ(audio.devices_in(), (DeviceList{0, {"* Line In", "  Headset"}}));
    EXPECT_EQ(audio.main_hostapis().name, "Windows WASAPI");
}

TEST(DeviceSelection, MarksEveryDeviceBearingTheDefaultNameAndPointsAtTheLast)
{
    auto catalog = std::make_unique<FakeCatalog>();
    catalog->apis = {{"ALSA", {}, -1, -1}};
    catalog->add_device(0, "Mic", 1, 0);
    const int first = catalog->add_device(0, "USB Mic", 1, 0);
    catalog->add_device(0, "Line", 1, 0);
    catalog->add_device(0, "USB Mic", 1, 0);
    catalog->add_device(0, "Out", 0, 2);
    catalog->apis[0].default_input_device = first;
    catalog->apis[0].default_output_device = 4;
    const SoundDevice audio(std::nullopt, std::move(catalog));
    // The default is device 1, yet entry 3 bears the same name, so both get the mark and the index
    // is that of the later one.
    EXPECT_EQ(audio.devices_in(), (DeviceList{3, {"  Mic", "* USB Mic", "  Line", "* USB Mic"}}));
}

TEST(DeviceSelection, WithoutADeviceOfTheDefaultNameNothingIsMarked)
{
    const DeviceRecord elsewhere{9, "Elsewhere", 0, 1, 0, 48000.0, 0.1, 0.1};
    const std::vector<DeviceRecord> list{
        {0, "A", 0, 1, 0, 48000.0, 0.1, 0.1}, {1, "B", 0, 1, 0, 48000.0, 0.1, 0.1}};
    // With no match the index stays 0, the same value as for a marked first entry; only the marks
    // tell the two apart.
    EXPECT_EQ(SoundDevice::_device_list(elsewhere, list), (DeviceList{0, {"  A", "  B"}}));
}

TEST(DeviceSelection, TurnsDisplayTextsIntoQualifiedNames)
{
    const SoundDevice audio = wasapi(two_host_apis());
    // The two leading characters, mark or blanks, are cut off, and the host API's name is appended
    // after a comma.
    EXPECT_EQ(audio.devstr_to_name("* Speakers (USB Audio)"), "Speakers (USB Audio), Windows WASAPI");
    EXPECT_EQ(audio.devstr_to_name("  Line In"), "Line In, Windows WASAPI");
}

TEST(DeviceSelection, TakesTheDefaultHostApiWithoutAName)
{
    auto catalog = two_host_apis();
    // The catalogue's default is otherwise 0, the MME entry, so the change shows that the value is
    // really consulted.
    catalog->default_api = 1;
    const SoundDevice audio(std::nullopt, std::move(catalog));
    EXPECT_EQ(audio.main_hostapis().name, "Windows WASAPI");
}

TEST(DeviceSelection, AHostApiNameDifferingInLetterCaseMatchesNone)
{
    EXPECT_THROW(SoundDevice(std::string("windows wasapi"), two_host_apis()), std::exception);
}

// A machine without a microphone still starts: its input list marks nothing
// and the sign-in says what is missing.
TEST(DeviceSelection, AHostApiWithoutADefaultDeviceMarksNoDeviceOfThatDirection)
{
    auto catalog = two_host_apis();
    catalog->apis[1].default_input_device = -1;
    const SoundDevice audio = wasapi(std::move(catalog));
    EXPECT_EQ(audio.devices_in().default_index, 0);
    for (const std::string& device : audio.devices_in().devices) {
        EXPECT_EQ(device.substr(0, 2), "  ") << device;
    }
    // The output side keeps its mark: a missing input default must not affect the other direction.
    EXPECT_EQ(
        audio.devices_out().devices.at(static_cast<std::size_t>(audio.devices_out().default_index)).front(),
        '*');
}

TEST(DeviceSelection, ADefaultDeviceWithoutChannelsOfItsDirectionMarksNoDeviceOfThatDirection)
{
    auto catalog = two_host_apis();
    // The input default now points at the speakers, which have no input channels, so their name is
    // not in the input list and nothing there can match it.
    catalog->apis[1].default_input_device = catalog->apis[1].default_output_device;
    const SoundDevice audio = wasapi(std::move(catalog));
    for (const std::string& device : audio.devices_in().devices) {
        EXPECT_EQ(device.substr(0, 2), "  ") << device;
    }
}

struct RateCase {
    std::string name;
    std::set<int> accepted;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const RateCase& value, std::ostream* out)
{
    *out << value.name;
}

class RateChoice : public testing::TestWithParam<RateCase> { };

// The rate required is 48000 in each case. If it is refused, 96000 is taken from {16000, 44100,
// 96000}; from {16000, 44100}, where nothing higher is accepted, the result is 44100.
TEST_P(RateChoice, TakesTheRequiredRateOrTheNextHigherOrTheHighest)
{
    auto catalog = two_host_apis();
    catalog->accepted_rates = GetParam().accepted;
    const SoundDevice audio = wasapi(std::move(catalog));
    EXPECT_EQ(audio.define_device_samplerate_in("* Line In", 48000), GetParam().expected);
    EXPECT_EQ(audio.define_device_samplerate_out("  Headset", 48000), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Required48000, RateChoice,
    testing::Values(RateCase{"Accepted", {44100, 48000}, 48000},
        RateCase{"NextHigher", {16000, 44100, 96000}, 96000},
        RateCase{"HighestBelow", {16000, 44100}, 44100}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(DeviceSelection, ADeviceThatAcceptsNoCandidateRateGivesAClearError)
{
    auto catalog = two_host_apis();
    catalog->accepted_rates = {};
    const SoundDevice audio = wasapi(std::move(catalog));
    EXPECT_THAT([&] { static_cast<void>(audio.define_device_samplerate_in("* Line In", 48000)); },
        testing::ThrowsMessage<InvalidValueError>(testing::HasSubstr("accepts none of the sample rates")));
}

TEST(DeviceSelection, ChecksEachRateWithTheDevicesOwnChannelsAndHighLatency)
{
    auto catalog = two_host_apis();
    // Moving the unique_ptr hands over the pointer, not the object, so this reference stays valid
    // as long as audio lives.
    const FakeCatalog& seen = *catalog;
    const SoundDevice audio = wasapi(std::move(catalog));
    EXPECT_EQ(audio.supported_sampletes_out("  Headset"),
        (std::vector<int>{16000, 22050, 24000, 44100, 48000, 96000, 128000}));
    // One query for each of the seven candidate rates, which also shows that constructing
    // SoundDevice checks no format.
    ASSERT_EQ(seen.queries.size(), 7U);
    EXPECT_EQ(seen.queries[0].device, 3);
    EXPECT_EQ(seen.queries[0].direction, Direction::output);
    EXPECT_EQ(seen.queries[0].channels, 1);
    // add_device ends each record with the latencies 0.1 and 0.2; an output check has to carry the
    // second.
    EXPECT_DOUBLE_EQ(seen.queries[0].suggested_latency_s, 0.2);
}

TEST(DeviceSelection, ARefusalOtherThanInvalidRateIsPrintedAndSkipped)
{
    auto catalog = two_host_apis();
    // 44100 is refused as well, but with the ordinary code for an unsupported rate, which must
    // print nothing. Only the host error at 22050 appears in the captured output, and both rates
    // are missing from the result.
    catalog->refusals = {{22050, paUnanticipatedHostError}, {44100, paInvalidSampleRate}};
    const SoundDevice audio = wasapi(std::move(catalog));
    testing::internal::CaptureStdout();
    const std::vector<int> accepted = audio.supported_sampletes_in("* Line In");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "refused -9999\n");
    EXPECT_EQ(accepted, (std::vector<int>{16000, 24000, 48000, 96000, 128000}));
}

// Each check costs a sound-server connection: a start that chooses the rate
// again asks the library nothing for what it answered before.
TEST(DeviceSelection, KeepsTheLibrarysAnswersPerDeviceDirectionAndRate)
{
    auto catalog = two_host_apis();
    catalog->accepted_rates = {44100, 48000};
    const FakeCatalog& seen = *catalog;
    const SoundDevice audio = wasapi(std::move(catalog));
    // Seven rates a device and direction, and each definition asks its
    // chosen rate once more, live.
    EXPECT_EQ(audio.define_device_samplerate_in("  Headset", 48000), 48000);
    EXPECT_EQ(audio.define_device_samplerate_out("  Headset", 16000), 44100);
    // Two definitions at 7 checks plus 1 live check each make 16. Input and output of the same
    // headset are remembered separately, or the second would have cost only 1.
    ASSERT_EQ(seen.queries.size(), 16U);
    EXPECT_EQ(audio.define_device_samplerate_in("  Headset", 16000), 44100);
    EXPECT_EQ(audio.supported_sampletes_out("  Headset"), (std::vector<int>{44100, 48000}));
    // The input definition finds its seven answers remembered and adds just the live check of
    // 44100, and the output list adds none: 16 + 1 = 17.
    EXPECT_EQ(seen.queries.size(), 17U);
    EXPECT_EQ(audio.supported_sampletes_in("* Line In"), (std::vector<int>{44100, 48000}));
    // The line input is a device not asked about before, so its seven rates are checked: 17 + 7 =
    // 24.
    EXPECT_EQ(seen.queries.size(), 24U);
}

// A refusal of another kind (a busy device) may pass: it is asked again.
TEST(DeviceSelection, ARefusalOtherThanInvalidRateIsAskedAgain)
{
    auto catalog = two_host_apis();
    catalog->refusals = {{22050, paDeviceUnavailable}};
    // Not const, unlike in the tests that only read the log: the refusal is lifted after
    // SoundDevice has taken the catalogue over.
    FakeCatalog& seen = *catalog;
    const SoundDevice audio = wasapi(std::move(catalog));
    // Keeps the refusal's printed text out of the test output; the text itself is checked
    // elsewhere.
    testing::internal::CaptureStdout();
    EXPECT_EQ(audio.supported_sampletes_in("* Line In").size(), 6U);
    seen.refusals.clear();
    seen.queries.clear();
    EXPECT_EQ(audio.supported_sampletes_in("* Line In").size(), 7U);
    static_cast<void>(testing::internal::GetCapturedStdout());
    // The six accepted rates come from memory, so lifting the refusal costs one query, for 22050
    // alone.
    ASSERT_EQ(seen.queries.size(), 1U);
    EXPECT_DOUBLE_EQ(seen.queries[0].samplerate_hz, 22050.0);
}

TEST(DeviceSelection, ANameThatMatchesNoDeviceOfTheDirectionGivesTheNoMatchText)
{
    const SoundDevice audio = wasapi(two_host_apis());
    // The speakers exist but have no inputs, so the search has to respect the direction. The
    // message carries the qualified name without the display mark.
    EXPECT_THAT([&] { static_cast<void>(audio.supported_sampletes_in("* Speakers (USB Audio)")); },
        testing::ThrowsMessage<InvalidValueError>(
            testing::StrEq("No input device matching 'Speakers (USB Audio), Windows WASAPI'")));
    EXPECT_THAT([&] { static_cast<void>(audio.define_device_samplerate_out("  Nothing", 48000)); },
        testing::ThrowsMessage<InvalidValueError>(
            testing::StrEq("No output device matching 'Nothing, Windows WASAPI'")));
}

TEST(DeviceSelection, ANameThatMatchesSeveralDevicesListsThem)
{
    auto catalog = two_host_apis();
    // The fixture already holds devices 0 to 3, so this second headset becomes 4, and the message
    // has to list both indexes.
    catalog->add_device(1, "Headset", 1, 1);
    const SoundDevice audio = wasapi(std::move(catalog));
    EXPECT_THAT([&] { static_cast<void>(audio.define_device_samplerate_in("  Headset", 48000)); },
        testing::ThrowsMessage<InvalidValueError>(
            testing::StrEq("Multiple input devices found for 'Headset, Windows WASAPI':\n"
                           "[3] Headset, Windows WASAPI\n"
                           "[4] Headset, Windows WASAPI")));
}

TEST(DeviceSelection, ResolvesAQualifiedNameWithinItsHostApi)
{
    const SoundDevice audio = wasapi(two_host_apis());
    EXPECT_EQ(audio.resolve_device("Speakers (USB Audio), MME", Direction::output).index, 0);
    EXPECT_EQ(audio.resolve_device("Speakers (USB Audio), Windows WASAPI", Direction::output).index, 1);
}

using BlockCase = std::tuple<int, double, int>;

class BlockSize : public testing::TestWithParam<BlockCase> { };

// Latency in samples is rate times milliseconds over 1000: 48000 at 5 ms is 240, which needs 256,
// and 44100 at 5 ms is 220.5, which needs 224. An exact fit is kept, as with 960 for 48000 at 20
// ms. Beyond the largest size the result stays at 2048: 128000 at 20 ms would need 2560.
TEST_P(BlockSize, IsTheSmallestTableSizeThatHoldsTheLatency)
{
    const auto [samplerate, latency_ms, expected] = GetParam();
    EXPECT_EQ(SoundDevice::define_device_blocksize(samplerate, latency_ms), expected);
}

INSTANTIATE_TEST_SUITE_P(CandidateRates, BlockSize,
    testing::Values(BlockCase{16000, 5.0, 128}, BlockCase{22050, 5.0, 128}, BlockCase{24000, 5.0, 128},
        BlockCase{44100, 5.0, 224}, BlockCase{48000, 5.0, 256}, BlockCase{96000, 5.0, 480},
        BlockCase{128000, 5.0, 640}, BlockCase{16000, 20.0, 320}, BlockCase{22050, 20.0, 448},
        BlockCase{24000, 20.0, 480}, BlockCase{44100, 20.0, 896}, BlockCase{48000, 20.0, 960},
        BlockCase{96000, 20.0, 1920}, BlockCase{128000, 20.0, 2048}, BlockCase{48000, 1000.0, 2048},
        BlockCase{8000, 22.0, 192}),
    [](const auto& param_info) {
        // GoogleTest allows only letters, digits and underscores in these names and wants them
        // unique. The latency is cast to int because to_string of a double would bring in a
        // decimal point; 48000 at 5 ms becomes 48000Hz_5ms.
        return std::to_string(std::get<0>(param_info.param)) + "Hz_"
            + std::to_string(static_cast<int>(std::get<1>(param_info.param))) + "ms";
    });

} // namespace
