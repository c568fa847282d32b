#include "audio/frontend.h"
#include "audio_rig.h"
#include "captured_error_output.h"
#include "client/qt_test_client.h"
#include "client/test_client.h"
#include "platform/tasks/handover.h"
#include "temporary_folder.h"

#include <QTest>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <numeric>
#include <thread>

namespace {

using namespace std::chrono_literals;
using talvero::TestClient;
using talvero::audio::WebRTCAudioFrontend;
using talvero::test::CapturedErrorOutput;

// Output blocks of our own: each request hands out a new block of the given
// size, until `available` blocks have been handed out.
struct RecordedBlocks {
    std::size_t blocksize = 4;
    std::size_t available = 100;
    std::vector<std::vector<std::int16_t>> blocks;

    TestClient::OutputBlocks source()
    {
        return [this]() -> std::optional<std::span<std::int16_t>> {
            if (blocks.size() == available) {
                return std::nullopt;
            }
            return blocks.emplace_back(blocksize, -1);
        };
    }
};

struct FillCase {
    std::string name;
    std::size_t input_block;
    std::size_t output_block;
    std::size_t available_output_blocks;
    std::vector<std::size_t> filled_after_each; // output blocks filled so far
    std::vector<std::size_t> pending_after_each; // samples left pending
};

void PrintTo(const FillCase& value, std::ostream* out)
{
    *out << value.name;
}

class FillOutputBlocks : public testing::TestWithParam<FillCase> {
protected:
    WebRTCAudioFrontend frontend{5.0, 20.0, "int16"};
};

TEST_P(FillOutputBlocks, CopiesPendingSamplesIntoWholeBlocksInOrder)
{
    const FillCase& fill = GetParam();
    TestClient client(frontend);
    RecordedBlocks output{fill.output_block, fill.available_output_blocks, {}};
    client.output = output.source();
    client.out_blocksize = static_cast<int>(fill.output_block);
    std::int16_t next_sample = 0;
    for (std::size_t input = 0; input < fill.filled_after_each.size(); ++input) {
        std::vector<std::int16_t> block(fill.input_block);
        std::iota(block.begin(), block.end(), next_sample);
        next_sample = static_cast<std::int16_t>(next_sample + static_cast<std::int16_t>(fill.input_block));
        client._fill_in_out_queue(block);
        EXPECT_EQ(output.blocks.size(), fill.filled_after_each[input]) << "after input block " << input + 1;
        EXPECT_EQ(client.pending_samples(), fill.pending_after_each[input])
            << "after input block " << input + 1;
    }
    std::int16_t expected = 0;
    for (const auto& block : output.blocks) {
        for (const std::int16_t sample : block) {
            EXPECT_EQ(sample, expected++);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FillOutputBlocks,
    testing::Values(FillCase{"ThreeIntoFour", 3, 4, 100, {0, 1, 2, 3}, {3, 2, 1, 0}},
        FillCase{"EqualSizes", 4, 4, 100, {1, 2, 3}, {0, 0, 0}},
        FillCase{"SeveralBlocksInOneCall", 9, 4, 100, {2, 4}, {1, 2}},
        FillCase{"OutputEndsDuringAFill", 9, 4, 1, {1, 1}, {5, 14}}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(MicrophoneTest, StopDropsThePendingSamplesAndCloseKeepsThem)
{
    WebRTCAudioFrontend frontend(5.0, 20.0, "int16");
    frontend.set_test_mode(true);
    TestClient client(frontend);
    client._fill_in_out_queue(std::vector<std::int16_t>(5, 1));
    client.close();
    EXPECT_EQ(client.pending_samples(), 5U);
    client.stop();
    EXPECT_EQ(client.pending_samples(), 0U);
}

// The rig's microphone and speakers, in test mode, with both streams made.
void prepare_microphone_test(WebRTCAudioFrontend& frontend)
{
    frontend.set_test_mode(true);
    frontend.set_in_device(talvero::test::microphone_display_text);
    frontend.set_out_device(talvero::test::speakers_display_text);
    frontend.define_device_settings_in(talvero::test::microphone_display_text, 48000);
    frontend.define_device_settings_out(talvero::test::speakers_display_text, 48000);
    frontend.create_istream();
    frontend.create_ostream();
}

// Runs the client's loop on `thread` once it starts, as the program's
// workers do: what the loop wrote is handed over to the thread that waits
// for the end (wait_for_loop_end), since QThread::wait() orders it by a lock
// inside Qt that ThreadSanitizer does not see.
void run_loop_on(QThread& thread, talvero::QtTestClient& client)
{
    client.moveToThread(&thread);
    QObject::connect(&thread, &QThread::started, &client, [&client] {
        client.process();
        talvero::platform::handover_release(QThread::currentThread());
    });
}

bool wait_for_loop_end(QThread& thread)
{
    const bool ended = thread.wait(5000);
    if (ended) {
        talvero::platform::handover_acquire(&thread);
    }
    return ended;
}

// The whole loop on the rig: a signal played into the microphone comes out
// of the speakers, with a level for every microphone block.
TEST(MicrophoneTest, LoopsTheMicrophoneToTheOutputDeviceAndReportsEveryBlocksLevel)
{
    const talvero::test::TemporaryFolder folder;
    WebRTCAudioFrontend frontend(5.0, 20.0, "int16");
    prepare_microphone_test(frontend);

    TestClient client(frontend);
    std::mutex levels_mutex;
    std::vector<int> levels;
    client.set_input_callback([&](int level) {
        const std::lock_guard lock(levels_mutex);
        levels.push_back(level);
    });
    const auto levels_where = [&](auto&& predicate) {
        const std::lock_guard lock(levels_mutex);
        return static_cast<std::size_t>(std::ranges::count_if(levels, predicate));
    };
    const auto any_level = [](int) { return true; };
    talvero::test::SinkRecording speakers(talvero::test::speakers_sink, folder.path());
    std::thread test_thread([&client] { client.process(); });

    // Blocks of the microphone pass the loop, so the monitor runs as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return levels_where(any_level) >= 20; }, 10000));
    const std::vector<std::int16_t> signal = talvero::test::test_signal(48000, 5);
    talvero::test::SinkPlayback microphone(talvero::test::microphone_feed_sink, signal, folder.path());
    microphone.wait();
    // Silence after the signal, counted in the sound server's own time: the
    // signal's end has left the monitor by then.
    const std::size_t blocks_so_far = levels_where(any_level);
    ASSERT_TRUE(QTest::qWaitFor([&] { return levels_where(any_level) >= blocks_so_far + 100; }, 10000));
    client.close();
    test_thread.join();

    const std::vector<std::int16_t> recorded = speakers.finish();
    const std::optional<std::size_t> start = talvero::test::find_signal(recorded, signal);
    ASSERT_TRUE(start.has_value()) << "the microphone's signal did not reach the speakers";
    // Microphone and speakers keep separate clocks, so the monitor may hold
    // its last sample for a block now and then. On a busy machine a burst of
    // microphone blocks can also leave the output queue a block ahead for
    // long enough that it skips one, which it counts; no other sample is
    // changed or lost.
    const std::size_t output_block_frames = static_cast<std::size_t>(frontend.out_blocksize().value_or(0));
    const std::optional<talvero::test::PlayedSignal> played
        = talvero::test::played_with_holds(recorded, *start, signal, output_block_frames);
    ASSERT_TRUE(played.has_value()) << "the samples did not pass through unchanged";
    EXPECT_LE(played->skipped_blocks, frontend.q_out().skipped_blocks())
        << "a block went missing that the output queue did not skip";
    EXPECT_EQ(frontend.q_out().dropped_blocks(), 0U);
    EXPECT_EQ(frontend.q_in().dropped_captures(), 0U);

    const std::lock_guard lock(levels_mutex);
    // Over 1.5 s of 256-sample blocks (187.5 per second), each with its level.
    EXPECT_GE(levels.size(), 300U);
    // Noise of peak 20000 has an RMS of -9 dBFS: 85 on the bar (give or take
    // one for a block's share of the noise); silence is 0.
    EXPECT_GE(std::ranges::count_if(levels, [](int level) { return level >= 83 && level <= 86; }), 150);
    EXPECT_GE(std::ranges::count(levels, 0), 20);
    EXPECT_THAT(levels, testing::Each(testing::AllOf(testing::Ge(0), testing::Le(86))));
}

// The Qt wrapper as the backend runs it: moved into a thread of its own whose
// start runs the loop, a level signal for every block, the flags once ended.
TEST(MicrophoneTest, QtWrapperEmitsTheLevelsAndEndsWithItsThread)
{
    const talvero::test::TemporaryFolder folder;
    WebRTCAudioFrontend frontend(5.0, 20.0, "int16");
    prepare_microphone_test(frontend);

    talvero::QtTestClient client(frontend);
    QThread test_thread;
    run_loop_on(test_thread, client);
    std::atomic<int> levels{0};
    QObject::connect(
        &client, &talvero::QtTestClient::signalInputVoiceLevelChanged, &client, [&levels](int) { ++levels; },
        Qt::DirectConnection);
    test_thread.start();
    ASSERT_TRUE(QTest::qWaitFor([&levels] { return levels.load() > 50; }, 10000));
    EXPECT_FALSE(client.is_closed());
    client.close();
    EXPECT_TRUE(client.is_closed());
    EXPECT_FALSE(client.is_stoped());
    test_thread.quit();
    EXPECT_TRUE(wait_for_loop_end(test_thread));
}

struct BrokenTestCase {
    std::string name;
    bool input_stream_made;
    bool streams_closed_before; // as when the device went away
    std::string error_line;
};

void PrintTo(const BrokenTestCase& value, std::ostream* out)
{
    *out << value.name;
}

class BrokenMicrophoneTest : public testing::TestWithParam<BrokenTestCase> { };

// A stream that cannot start ends the test's work: the failure goes to the
// error output, no level is reported, and the test's thread stays in its
// event loop until the test is ended, as a healthy one does.
TEST_P(BrokenMicrophoneTest, WritesTheFailureToTheErrorOutputAndTheThreadGoesOn)
{
    const BrokenTestCase& broken = GetParam();
    WebRTCAudioFrontend frontend(5.0, 20.0, "int16");
    frontend.set_test_mode(true);
    frontend.set_in_device(talvero::test::microphone_display_text);
    frontend.set_out_device(talvero::test::speakers_display_text);
    frontend.define_device_settings_in(talvero::test::microphone_display_text, 48000);
    frontend.define_device_settings_out(talvero::test::speakers_display_text, 48000);
    if (broken.input_stream_made) {
        frontend.create_istream();
    }
    frontend.create_ostream();
    if (broken.streams_closed_before) {
        frontend.close();
    }
    frontend.begin_session();

    talvero::QtTestClient client(frontend);
    QThread test_thread;
    run_loop_on(test_thread, client);
    std::atomic<int> levels{0};
    QObject::connect(
        &client, &talvero::QtTestClient::signalInputVoiceLevelChanged, &client, [&levels](int) { ++levels; },
        Qt::DirectConnection);
    const CapturedErrorOutput error_output;
    test_thread.start();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return error_output.text().find(broken.error_line) != std::string::npos; }, 10000))
        << error_output.text();
    EXPECT_TRUE(test_thread.isRunning()) << "the test's thread ended with the failure";
    EXPECT_EQ(levels.load(), 0);
    client.close();
    test_thread.quit();
    EXPECT_TRUE(wait_for_loop_end(test_thread));
}

INSTANTIATE_TEST_SUITE_P(Streams, BrokenMicrophoneTest,
    testing::Values(BrokenTestCase{"NoInputStream", false, false,
                        "Microphone test failed: No input stream has been created\n"},
        BrokenTestCase{"StreamsGone", true, true,
            "Microphone test failed: Invalid stream pointer [PaErrorCode -9988]\n"}),
    [](const auto& param_info) { return param_info.param.name; });

} // namespace
