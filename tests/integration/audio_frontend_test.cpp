/*
 * Plays known sample signals through the audio front end into the ALSA devices of a test rig and
 * compares what the sinks recorded with what was fed. A test chooses devices, creates streams,
 * takes a generator and asks it for blocks; the first request starts the streams, and the queues'
 * fill levels then pace the feeder. stop() ends the run and close() closes streams, and the
 * parameterized suites pin down how the hear-myself and test-mode flags select the generator, the
 * streams and the queues concerned. The remaining tests cover device lists, settings, log lines
 * and failed lookups.
 */
#include "audio/frontend.h"
#include "audio_rig.h"
#include "common/exceptions.h"
#include "common/utils.h"
#include "temporary_folder.h"

#include <alsa/asoundlib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace talvero::audio {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StreamState.
void PrintTo(StreamState state, std::ostream* out)
{
    // Indexed by the enumerator's value, so the names must keep the order of StreamState. at()
    // throws for a value past the fourth instead of reading beyond the array.
    constexpr std::array<const char*, 4> names{"none", "closed", "stopped", "running"};
    *out << names.at(static_cast<std::size_t>(state));
}

void PrintTo(const StreamStates& states, std::ostream* out)
{
    *out << "{input ";
    PrintTo(states.input, out);
    *out << ", monitor ";
    PrintTo(states.monitor, out);
    *out << ", virtual device ";
    PrintTo(states.virtual_device, out);
    *out << '}';
}

} // namespace talvero::audio

namespace {

using namespace std::chrono_literals;
using talvero::audio::InputStreamGenerator;
using talvero::audio::OutputMode;
using talvero::audio::OutputQueue;
using talvero::audio::OutputStreamGenerator;
using talvero::audio::SampleStorage;
using talvero::audio::WebRTCAudioFrontend;
using talvero::test::SinkRecording;

// Samples in one output block: 960 at 48000 Hz last 20 ms. It has to equal the front end's
// out_blocksize(), which feed() checks on each block it fills with the signal.
constexpr std::size_t blocksize = 960;

class AudioFrontend : public testing::Test {
protected:
    talvero::test::TemporaryFolder folder;
    WebRTCAudioFrontend frontend{5.0, 20.0, "int16"};

    void choose_speakers()
    {
        // Tests call this before create_dstream() as well, although that stream goes to the
        // virtual device and not to the speakers.
        frontend.set_out_device(talvero::test::speakers_display_text);
        frontend.define_device_settings_out(talvero::test::speakers_display_text, 48000);
    }

    // A microphone test's streams on the rig's microphone and speakers.
    void make_microphone_test_streams()
    {
        // Test mode has to be on before create_istream(), which creates no input stream outside
        // it.
        frontend.set_test_mode(true);
        frontend.set_in_device(talvero::test::microphone_display_text);
        frontend.define_device_settings_in(talvero::test::microphone_display_text, 48000);
        choose_speakers();
        frontend.create_istream();
        frontend.create_ostream();
    }

    // Fills blocks with `signal` at the pace at which the queues are played,
    // then one more block that holds the signal's last sample, and waits until
    // everything has been played.
    static void feed(OutputStreamGenerator& blocks, std::vector<OutputQueue*> paced_by,
        const std::vector<std::int16_t>& signal)
    {
        // The fullest queue sets the pace, so that with two streams neither queue grows past the
        // limit while the other one drains.
        const auto most_queued = [&paced_by] {
            std::size_t most = 0;
            for (OutputQueue* queue : paced_by) {
                most = std::max(most, queue->queued_blocks());
            }
            return most;
        };
        // The signal's length must be a multiple of blocksize, since a whole block is copied each
        // time. With 1000 samples the second round would read samples 960 to 1919, past the end;
        // the callers pass 10, 25 or 50 whole blocks.
        for (std::size_t first = 0; first < signal.size(); first += blocksize) {
            // Two or three blocks ahead of each stream: never dry, never beyond the bound.
            while (most_queued() >= 3) {
                std::this_thread::sleep_for(2ms);
            }
            const auto block = blocks.next();
            // A failed ASSERT leaves only this function: the calling test goes on, and its later
            // checks still run.
            ASSERT_TRUE(block.has_value());
            ASSERT_EQ(block->size(), blocksize);
            std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(first), blocksize, block->begin());
        }
        const auto held = blocks.next();
        ASSERT_TRUE(held.has_value());
        // Filled with the last sample, this block looks the same as the hold that follows once the
        // queue is dry, so the recording shows the signal and then one constant tail.
        std::ranges::fill(*held, signal.back());
        while (most_queued() > 0) {
            std::this_thread::sleep_for(5ms);
        }
        // An empty queue only means that the last block was taken, not that it has reached the
        // recorder. The 200 ms also leave time for ten blocks of held samples, of which the
        // conversion test asks for four.
        std::this_thread::sleep_for(200ms);
    }

    // Every sample of `signal` unchanged and in order, then `held_samples` of
    // its last one. The feeder runs at the callbacks' own pace, so on a busy
    // machine a callback may find the queue dry and hold the last sample for
    // a block: that delays the signal but loses and changes nothing.
    static void expect_played(const std::vector<std::int16_t>& recorded,
        const std::vector<std::int16_t>& signal, std::size_t held_samples = 0)
    {
        // Finds where the signal begins, then follows it from there, allowing for held samples in
        // between; the end of that walk is where the final hold is counted from.
        const std::optional<std::size_t> start = talvero::test::find_signal(recorded, signal);
        ASSERT_TRUE(start.has_value()) << "the signal is not in the recording";
        const std::optional<talvero::test::PlayedSignal> played
            = talvero::test::played_with_holds(recorded, *start, signal);
        ASSERT_TRUE(played.has_value()) << "a sample was changed or lost";
        // Keeps the count below inside the recording: with four held blocks it must reach at least
        // 3840 samples past the signal's end.
        ASSERT_GE(recorded.size(), played->end + held_samples);
        const auto after = recorded.begin() + static_cast<std::ptrdiff_t>(played->end);
        // With the default of 0 held samples the range is empty and the check holds trivially.
        EXPECT_EQ(std::count(after, after + static_cast<std::ptrdiff_t>(held_samples), signal.back()),
            static_cast<std::ptrdiff_t>(held_samples))
            << "the last sample was not held";
    }
};

TEST_F(AudioFrontend, AConversionRunPlaysItsBlocksIntoTheVirtualDeviceBitExactThenHoldsTheLastSample)
{
    choose_speakers();
    frontend.create_dstream();
    SinkRecording recording(talvero::test::virtual_sink, folder.path());
    const std::vector<std::int16_t> signal = talvero::test::test_signal(50 * blocksize, 7);
    OutputStreamGenerator blocks = frontend.output_stream_generator();
    EXPECT_EQ(blocks.mode(), OutputMode::conversion);
    feed(blocks, {&frontend.q_driver()}, signal);
    frontend.stop();
    EXPECT_FALSE(blocks.next().has_value());
    // After the held block has played, the empty queue holds the last sample.
    expect_played(recording.finish(), signal, 4 * blocksize);
    EXPECT_EQ(frontend.q_driver().dropped_blocks(), 0U);
    EXPECT_EQ(frontend.q_driver().skipped_blocks(), 0U);
    // The last sample has to survive the stop, although a stop in this mode renews the driver
    // queue.
    EXPECT_EQ(frontend.q_driver().last_sample(), signal.back());
}

TEST_F(AudioFrontend, HearMyselfPlaysTheMonitorCopyAtTheVolume)
{
    choose_speakers();
    frontend.set_hear_myself(true);
    frontend.set_volume(0.5);
    frontend.create_ostream();
    frontend.create_dstream();
    SinkRecording virtual_device(talvero::test::virtual_sink, folder.path());
    SinkRecording speakers(talvero::test::speakers_sink, folder.path());
    const std::vector<std::int16_t> signal = talvero::test::test_signal(25 * blocksize, 11);
    OutputStreamGenerator blocks = frontend.output_stream_generator();
    EXPECT_EQ(blocks.mode(), OutputMode::hear_myself);
    feed(blocks, {&frontend.q_driver(), &frontend.q_out()}, signal);
    // In hear-myself mode close() covers both the monitor and the virtual device, so one call ends
    // the two streams being recorded.
    frontend.close();
    std::vector<std::int16_t> halved(signal.size());
    // Integer division truncates toward zero, so 7 becomes 3 and -7 becomes -3. The front end's
    // volume scaling has to round the same way, because the samples are compared exactly.
    std::ranges::transform(
        signal, halved.begin(), [](std::int16_t sample) { return static_cast<std::int16_t>(sample / 2); });
    // Two streams fed by one thread at real-time pace: under a sanitizer's
    // slowdown one of them may run dry for a block and hold its last sample.
    // Every sample still comes, unchanged and in order.
    for (const auto& [recorded, expected] :
        {std::pair{virtual_device.finish(), signal}, std::pair{speakers.finish(), halved}}) {
        const std::optional<std::size_t> start = talvero::test::find_signal(recorded, expected);
        ASSERT_TRUE(start.has_value()) << "the signal is not in the recording";
        EXPECT_TRUE(talvero::test::played_with_holds(recorded, *start, expected).has_value())
            << "a sample was changed or lost";
    }
    EXPECT_EQ(frontend.q_driver().dropped_blocks(), 0U);
    EXPECT_EQ(frontend.q_out().dropped_blocks(), 0U);
}

TEST_F(AudioFrontend, AStopEndsTheRunAndTheNextRunPlaysAgain)
{
    choose_speakers();
    frontend.create_dstream();
    SinkRecording recording(talvero::test::virtual_sink, folder.path());
    // Two different signals go into one recording, so that each run can be searched for by itself.
    const std::vector<std::int16_t> first = talvero::test::test_signal(10 * blocksize, 21);
    const std::vector<std::int16_t> second = talvero::test::test_signal(10 * blocksize, 22);
    OutputStreamGenerator first_run = frontend.output_stream_generator();
    feed(first_run, {&frontend.q_driver()}, first);
    frontend.stop();
    EXPECT_FALSE(first_run.next().has_value());
    // The next run is announced before its generator is taken. From here on a stop applies to the
    // new run, even before its first block, as the next test checks.
    frontend.begin_session();
    OutputStreamGenerator second_run = frontend.output_stream_generator();
    feed(second_run, {&frontend.q_driver()}, second);
    frontend.stop();
    const std::vector<std::int16_t> recorded = recording.finish();
    expect_played(recorded, first);
    expect_played(recorded, second);
}

// The GUI thread's stop can come before the worker's first request of a run
// that was just announced: the run ends at once and starts no stream.
TEST_F(AudioFrontend, AStopBeforeTheFirstBlockEndsTheRunWithoutStartingItsStreams)
{
    using enum talvero::audio::StreamState;
    make_microphone_test_streams();
    frontend.begin_session();
    OutputStreamGenerator blocks = frontend.output_stream_generator();
    InputStreamGenerator pairs = frontend.input_stream_generator();
    frontend.stop();
    EXPECT_FALSE(blocks.next().has_value());
    EXPECT_FALSE(pairs.next().has_value());
    const talvero::audio::StreamStates states = frontend.stream_states();
    // Both streams were created stopped and must remain so, since neither next() may start its
    // stream once the run is over.
    EXPECT_EQ(states.input, stopped);
    EXPECT_EQ(states.monitor, stopped);
}

struct StreamsCase {
    std::string name;
    bool hear_myself;
    bool test_mode;
    // The states are listed as input, monitor, virtual device.
    talvero::audio::StreamStates after_stop;
    talvero::audio::StreamStates after_close;
};

void PrintTo(const StreamsCase& value, std::ostream* out)
{
    *out << value.name;
}

class StreamsByMode : public AudioFrontend, public testing::WithParamInterface<StreamsCase> { };

// All three streams run (a hear-myself run and the microphone input); the
// flags at the stop then choose which of them stop and close end.
TEST_P(StreamsByMode, StopAndCloseEndOnlyTheStreamsOfTheMode)
{
    using enum talvero::audio::StreamState;
    make_microphone_test_streams();
    frontend.create_dstream();
    // Asked for by name because the flags are set for a microphone test here:
    // output_stream_generator() would choose the test generator, while this test needs the monitor
    // and the virtual device running together.
    OutputStreamGenerator blocks = frontend.output_stream_generator_hear_myself();
    InputStreamGenerator pairs = frontend.input_stream_generator();
    EXPECT_EQ(frontend.stream_states(), (talvero::audio::StreamStates{stopped, stopped, stopped}))
        << "taking a generator started a stream";
    // The first request to the output generator starts the monitor and the virtual device, and the
    // first request to the input generator starts the microphone's stream.
    ASSERT_TRUE(blocks.next().has_value());
    ASSERT_TRUE(pairs.next().has_value());
    ASSERT_EQ(frontend.stream_states(), (talvero::audio::StreamStates{running, running, running}));

    // The flags change while the streams run, so stop() and close() must go by the values at the
    // time of the call, not by those with which the run began.
    frontend.set_hear_myself(GetParam().hear_myself);
    frontend.set_test_mode(GetParam().test_mode);
    frontend.stop();
    EXPECT_EQ(frontend.stream_states(), GetParam().after_stop);
    frontend.close();
    EXPECT_EQ(frontend.stream_states(), GetParam().after_close);

    // The streams of the other modes are stopped too before they go: PortAudio
    // cancels the thread of a stream destroyed while it runs.
    for (const bool test_mode : {true, false}) {
        // Together the two rounds reach all three streams: test mode closes the input and the
        // monitor, and without it the virtual device is closed.
        frontend.set_test_mode(test_mode);
        frontend.close();
    }
}

using enum talvero::audio::StreamState;
// HearMyself, for example, leaves the input running while the monitor and the virtual device go
// from stopped to closed. With both flags set, test mode decides here, whereas in the choice of a
// generator hear-myself wins.
INSTANTIATE_TEST_SUITE_P(Modes, StreamsByMode,
    testing::Values(
        StreamsCase{"Conversion", false, false, {running, running, stopped}, {running, running, closed}},
        StreamsCase{"HearMyself", true, false, {running, stopped, stopped}, {running, closed, closed}},
        StreamsCase{"Test", false, true, {stopped, stopped, running}, {closed, closed, running}},
        StreamsCase{
            "TestWithHearMyself", true, true, {stopped, stopped, running}, {closed, closed, running}}),
    [](const auto& param_info) { return param_info.param.name; });

struct DispatchCase {
    std::string name;
    bool hear_myself;
    // Without a value the setter is not called, so those cases also fix what the front end does
    // with its initial test mode.
    std::optional<bool> test_mode;
    OutputMode expected;
};

void PrintTo(const DispatchCase& value, std::ostream* out)
{
    *out << value.name;
}

class Dispatcher : public AudioFrontend, public testing::WithParamInterface<DispatchCase> { };

TEST_P(Dispatcher, ChoosesTheGeneratorByTheFlags)
{
    frontend.set_hear_myself(GetParam().hear_myself);
    if (GetParam().test_mode) {
        frontend.set_test_mode(*GetParam().test_mode);
    }
    EXPECT_EQ(frontend.output_stream_generator().mode(), GetParam().expected);
}

// Neither and TestModeOff must agree, which makes test mode off the default. Both shows that
// hear-myself takes precedence over test mode.
INSTANTIATE_TEST_SUITE_P(Flags, Dispatcher,
    testing::Values(DispatchCase{"Neither", false, std::nullopt, OutputMode::conversion},
        DispatchCase{"TestModeOff", false, false, OutputMode::conversion},
        DispatchCase{"HearMyself", true, std::nullopt, OutputMode::hear_myself},
        DispatchCase{"TestMode", false, true, OutputMode::test},
        DispatchCase{"Both", true, true, OutputMode::hear_myself}),
    [](const auto& param_info) { return param_info.param.name; });

struct StopCase {
    std::string name;
    bool hear_myself;
    bool test_mode;
    // Whether stop() empties the stream's queue: q_out() belongs to the monitor, q_driver() to the
    // virtual device.
    bool monitor_renewed;
    bool driver_renewed;
};

void PrintTo(const StopCase& value, std::ostream* out)
{
    *out << value.name;
}

class StopByMode : public AudioFrontend, public testing::WithParamInterface<StopCase> { };

TEST_P(StopByMode, RenewsTheQueuesOfTheStreamsOfTheMode)
{
    frontend.set_hear_myself(GetParam().hear_myself);
    frontend.set_test_mode(GetParam().test_mode);
    // Each queue gets one block and no run is started that could play it, so a count of 0 after
    // the stop comes from the renewal.
    for (OutputQueue* queue : {&frontend.q_out(), &frontend.q_driver()}) {
        queue->put(queue->take_empty_block(SampleStorage::pcm16, blocksize));
    }
    frontend.stop();
    // A renewed queue counts 0 and an untouched one keeps its block: in the Conversion case
    // q_out() stays at 1 and q_driver() drops to 0.
    EXPECT_EQ(frontend.q_out().queued_blocks(), GetParam().monitor_renewed ? 0U : 1U);
    EXPECT_EQ(frontend.q_driver().queued_blocks(), GetParam().driver_renewed ? 0U : 1U);
    EXPECT_EQ(frontend.q_in().queued_items(), 0U);
    frontend.close();
    EXPECT_EQ(frontend.q_in().queued_items(), 1U) << "close leaves its second wake-up item";
    frontend.close();
    // A repeated close must not pile up items: the count stays at 1 instead of growing to 2.
    EXPECT_EQ(frontend.q_in().queued_items(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Modes, StopByMode,
    testing::Values(StopCase{"Conversion", false, false, false, true},
        StopCase{"HearMyself", true, false, true, true}, StopCase{"Test", false, true, true, false}),
    [](const auto& param_info) { return param_info.param.name; });

TEST_F(AudioFrontend, OutsideTestModeNoInputStreamIsCreated)
{
    frontend.set_in_device(talvero::test::microphone_display_text);
    frontend.define_device_settings_in(talvero::test::microphone_display_text, 48000);
    frontend.create_istream();
    auto pairs = frontend.input_stream_generator();
    // The call to create_istream() passes without an error, and the missing stream only shows at
    // the first request, which throws. The cast discards the result on purpose.
    EXPECT_THROW(static_cast<void>(pairs.next()), talvero::InvalidValueError);
}

TEST_F(AudioFrontend, ChoosesRatesAndBlockSizesForEachDirection)
{
    frontend.define_device_settings_in(talvero::test::microphone_display_text, 48000);
    choose_speakers();
    EXPECT_EQ(frontend.in_samplerate(), 48000);
    // The directions have separate block sizes: 256 samples are about 5.3 ms at 48000 Hz, against
    // 20 ms for the 960 of the output.
    EXPECT_EQ(frontend.in_blocksize(), 256);
    EXPECT_EQ(frontend.out_samplerate(), 48000);
    EXPECT_EQ(frontend.out_blocksize(), 960);
    EXPECT_EQ(frontend.out_device(), "TalveroSpeakers, ALSA");
}

TEST_F(AudioFrontend, ListsTheRigsDevices)
{
    const auto outputs = frontend.devices_out().devices;
    // Names in the lists carry two leading blanks. Contains leaves room for whatever other devices
    // the machine has.
    EXPECT_THAT(outputs, testing::Contains("  TalveroSpeakers"));
    EXPECT_THAT(outputs, testing::Contains("  TalveroAudioDevice"));
    EXPECT_THAT(frontend.devices_in().devices, testing::Contains("  TalveroMicrophone"));
}

// The rig's virtual device is an ALSA PCM that claims both directions; as the
// microphone it would feed the converted voice back into the conversion.
TEST_F(AudioFrontend, TheInputListLeavesOutTheVirtualDevice)
{
    const auto inputs = frontend.devices_in().devices;
    // Matching the end of the name catches the device whatever stands in front of it. The check
    // after it makes sure that the list is not simply empty.
    EXPECT_THAT(inputs, testing::Not(testing::Contains(testing::EndsWith("TalveroAudioDevice"))));
    EXPECT_THAT(inputs, testing::Contains("  TalveroMicrophone"));
}

TEST_F(AudioFrontend, LogsEachCreatedStream)
{
    // Keeps the last four messages. The exact comparison below expects two, so a surplus line
    // would still be in the buffer and fail the test.
    const auto lines = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(4);
    // Leaves only the message itself, without time or level; the formatter still appends the
    // newline seen in the expected texts.
    lines->set_pattern("%v");
    // The logger shares ownership of the sink, so the sink stays valid for as long as the logger
    // holds it, even after this test returns.
    talvero::get_logger("audio.frontend")->sinks().push_back(lines);
    choose_speakers();
    frontend.create_ostream();
    frontend.create_dstream();
    EXPECT_EQ(lines->last_formatted(),
        (std::vector<std::string>{"Create ostream: 48000, 960, 1, TalveroSpeakers, ALSA, int16\n",
            "Create dstream: 48000, 960, 1, TalveroAudioDevice, ALSA, int16\n"}));
}

TEST_F(AudioFrontend, AnUnknownOutputDeviceGivesTheNoMatchTextAndKeepsTheStream)
{
    choose_speakers();
    frontend.create_ostream();
    // The lookup drops the leading blanks and adds the host API, so this is searched for as
    // "Nowhere, ALSA", the name in the expected message.
    frontend.set_out_device("  Nowhere");
    EXPECT_THAT([&] { frontend.create_ostream(); },
        testing::ThrowsMessage<talvero::InvalidValueError>(
            testing::StrEq("No output device matching 'Nowhere, ALSA'")));
    // Without test mode or hear-myself, the close() at the end would pass over the monitor stream
    // and leave it running.
    frontend.set_test_mode(true);
    OutputStreamGenerator blocks = frontend.output_stream_generator_test();
    EXPECT_TRUE(blocks.next().has_value()) << "the earlier monitor stream still starts";
    frontend.close();
}

TEST(AudioFrontendStartUp, ProbingTheDevicesIsQuietButLaterAlsaErrorsStillShow)
{
    testing::internal::CaptureStderr();
    {
        // Constructing the front end probes the devices. The inner scope also puts its destruction
        // inside the capture.
        const WebRTCAudioFrontend frontend(5.0, 20.0, "int16");
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The second capture proves that ALSA's error output works again: a handler left silenced
    // after the probing would give an empty text here.
    testing::internal::CaptureStderr();
    snd_pcm_t* pcm = nullptr;
    // A failed open returns a negative code and yields no handle, so there is nothing to close.
    EXPECT_LT(snd_pcm_open(&pcm, "NoSuchTalveroPcm", SND_PCM_STREAM_PLAYBACK, 0), 0);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("NoSuchTalveroPcm"));
}

// Without the virtual device's PCM in the user's ALSA configuration.
TEST(AudioFrontendWithoutVirtualDevice, CreateDstreamGivesTheNoMatchTextAndKeepsItsStream)
{
    const talvero::test::TemporaryFolder home;
    {
        // Copies the user's ALSA configuration, so HOME must be set. The enclosing block closes
        // the new file, and so flushes it, before the front end can read it.
        std::ifstream rig_config(std::filesystem::path(std::getenv("HOME")) / ".asoundrc");
        std::ofstream config(home.path() / ".asoundrc");
        std::string line;
        bool skipping = false;
        while (std::getline(rig_config, line)) {
            // Skipping is switched on before the line is written and off only afterwards, so both
            // marker lines are dropped with what they enclose. The lines a, start marker, b, end
            // marker, c leave a and c.
            skipping = skipping || line.starts_with("# >>> TalveroAudioDevice");
            if (!skipping) {
                config << line << '\n';
            }
            skipping = skipping && !line.starts_with("# <<< TalveroAudioDevice");
        }
    }
    // Has to come before the front end is constructed, because ALSA finds .asoundrc through HOME
    // when it loads its configuration.
    setenv("HOME", home.path().c_str(), 1);
    WebRTCAudioFrontend frontend(5.0, 20.0, "int16");
    frontend.define_device_settings_out(talvero::test::speakers_display_text, 48000);
    EXPECT_THAT([&] { frontend.create_dstream(); },
        testing::ThrowsMessage<talvero::InvalidValueError>(
            testing::StrEq("No output device matching 'TalveroAudioDevice, ALSA'")));
    // The front end already has a stream in this place before create_dstream() succeeds, and the
    // failed call must neither close nor replace it.
    OutputStreamGenerator blocks = frontend.output_stream_generator_default();
    EXPECT_TRUE(blocks.next().has_value()) << "the placeholder stream is kept and starts";
    frontend.close();
}

} // namespace
