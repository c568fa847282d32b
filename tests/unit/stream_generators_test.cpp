/*
 * Drives the output and input stream generators against real queues and a stop event, without an
 * audio device. An output generator hands out a block to fill and queues it only at the following
 * request, so a test makes one more request before it looks for the last block. The input tests
 * use a second thread to capture or consume, and it has to be timed against the first request,
 * which discards whatever the input queue held.
 */
#include "audio/input_stream_generator.h"
#include "audio/output_stream_generator.h"

#include "process_resources.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

namespace {

using namespace talvero::audio;

// The generators' side of a front end: two output queues, the input queue,
// the stop event and the volume, with stream starts only recorded.
class Generators : public testing::Test {
protected:
    StopEvent stop_event;
    OutputQueue q_out{8};
    OutputQueue q_driver{8};
    InputQueue q_in;
    std::atomic<double> volume{1.0};
    std::vector<std::string> started;
    std::atomic<bool> input_started{false};

    // Waits until the input generator's first request has renewed the input
    // queue, which held one wake-up item before.
    void await_input_renewal()
    {
        // The flag alone says only that the stream start was called; the old item's disappearance
        // marks the renewal. Callers must therefore put one wake-up item before the first request,
        // or the count would be zero from the start and this wait could end too early.
        while (!input_started || q_in.queued_items() != 0) {
            std::this_thread::yield();
        }
    }
    // Read through a callback when a generator asks for it. It matches the three samples that
    // play() takes, so one play() consumes exactly one block.
    int blocksize = 3;

    OutputStreamGenerator generator(OutputMode mode)
    {
        // The callbacks capture the fixture, so the generator must not outlive it.
        return {mode,
            OutputRoute{stop_event, q_out, q_driver, volume, [this] { return std::optional(blocksize); },
                [this](OutputMode started_mode) {
                    started.emplace_back(started_mode == OutputMode::test ? "monitor"
                            : started_mode == OutputMode::conversion      ? "virtual device"
                                                                          : "monitor, virtual device");
                }}};
    }

    InputStreamGenerator input_generator()
    {
        return InputStreamGenerator({stop_event, q_in, [this] { input_started = true; }});
    }

    // The front end's stop as the generators see it.
    void stop()
    {
        // The wake-up item goes in before the input queue is renewed, so that a consumer already
        // waiting on the old queue receives it. After the renewal, the item is out of reach for a
        // consumer that only then looks at the queue.
        stop_event.begin_stop();
        stop_event.set();
        q_in.put_wake_up();
        q_out.renew();
        q_driver.renew();
        q_in.renew();
        stop_event.end_stop();
    }

    static std::vector<std::int16_t> play(OutputQueue& queue)
    {
        std::vector<std::int16_t> buffer(3);
        queue.play(buffer.data(), buffer.size(), SampleFormat::int16, 1);
        return buffer;
    }

    // Counts up from first, so that each sample shows its block and position: a block of three
    // filled from 4 holds 4, 5, 6.
    static void fill(std::span<std::int16_t> block, std::int16_t first)
    {
        std::iota(block.begin(), block.end(), first);
    }
};

struct LagCase {
    std::string name;
    OutputMode mode;
    // Blocks expected in each queue after the second request, when only the first block has been
    // queued.
    std::size_t monitor_blocks;
    std::size_t driver_blocks;
    std::string streams;
};

void PrintTo(const LagCase& value, std::ostream* out)
{
    *out << value.name;
}

class OutputLag : public Generators, public testing::WithParamInterface<LagCase> { };

TEST_P(OutputLag, QueuesEachBlockAtTheNextRequest)
{
    OutputStreamGenerator blocks = generator(GetParam().mode);
    // Building a generator starts nothing; the streams start with its first request.
    EXPECT_TRUE(started.empty());
    fill(*blocks.next(), 1);
    EXPECT_EQ(started, std::vector<std::string>{GetParam().streams});
    EXPECT_EQ(q_out.queued_blocks() + q_driver.queued_blocks(), 0U);
    // This request queues 1, 2, 3 and hands out the block for 4, 5, 6, which in turn is queued by
    // the third request.
    fill(*blocks.next(), 4);
    EXPECT_EQ(q_out.queued_blocks(), GetParam().monitor_blocks);
    EXPECT_EQ(q_driver.queued_blocks(), GetParam().driver_blocks);
    // With hear_myself both queues hold the block; the driver's is the one played here.
    OutputQueue& played = GetParam().mode == OutputMode::test ? q_out : q_driver;
    EXPECT_EQ(play(played), (std::vector<std::int16_t>{1, 2, 3}));
    static_cast<void>(blocks.next());
    EXPECT_EQ(play(played), (std::vector<std::int16_t>{4, 5, 6}));
}

INSTANTIATE_TEST_SUITE_P(Modes, OutputLag,
    testing::Values(LagCase{"HearMyself", OutputMode::hear_myself, 1, 1, "monitor, virtual device"},
        LagCase{"Conversion", OutputMode::conversion, 0, 1, "virtual device"},
        LagCase{"Test", OutputMode::test, 1, 0, "monitor"}),
    [](const auto& param_info) { return param_info.param.name; });

TEST_F(Generators, TheRequestAfterAStopQueuesTheLastBlockOnTheNewQueueAndEnds)
{
    OutputStreamGenerator blocks = generator(OutputMode::conversion);
    fill(*blocks.next(), 1);
    fill(*blocks.next(), 4);
    // At this point 1, 2, 3 is queued and 4, 5, 6 is filled but still with the generator. The stop
    // drops the queued block with the old queue, so the next request puts 4, 5, 6 first on the new
    // one. The request after that must not queue it again.
    stop();
    EXPECT_FALSE(blocks.next().has_value());
    EXPECT_EQ(play(q_driver), (std::vector<std::int16_t>{4, 5, 6}));
    EXPECT_FALSE(blocks.next().has_value());
    EXPECT_EQ(q_driver.queued_blocks(), 0U);
}

TEST_F(Generators, AStopBeforeTheFirstRequestEndsTheRun)
{
    OutputStreamGenerator blocks = generator(OutputMode::conversion);
    stop();
    EXPECT_FALSE(blocks.next().has_value());
}

TEST_F(Generators, TheFirstRequestRenewsTheQueuesAfterStartingTheStreams)
{
    OutputStreamGenerator first = generator(OutputMode::conversion);
    fill(*first.next(), 1);
    fill(*first.next(), 4);
    // The first run leaves 1, 2, 3 in the driver queue. The second run's first request has to
    // clear it, or old audio would play at the start of the new run.
    OutputStreamGenerator second = generator(OutputMode::conversion);
    fill(*second.next(), 7);
    EXPECT_EQ(q_driver.queued_blocks(), 0U);
}

TEST_F(Generators, HearMyselfScalesOnlyTheMonitorCopyByTheVolumeOfItsRequest)
{
    OutputStreamGenerator blocks = generator(OutputMode::hear_myself);
    volume = 0.5;
    std::ranges::copy(std::vector<std::int16_t>{3, -3, 101}, blocks.next()->begin());
    // The first block was handed out at 0.5, but the request below queues it, and the volume then
    // is 0.0. Its monitor copy is therefore silent, while the driver copy keeps 3, -3, 101.
    volume = 0.0;
    std::ranges::copy(std::vector<std::int16_t>{7, 8, 9}, blocks.next()->begin());
    static_cast<void>(blocks.next());
    EXPECT_EQ(play(q_driver), (std::vector<std::int16_t>{3, -3, 101}));
    EXPECT_EQ(play(q_out), (std::vector<std::int16_t>{0, 0, 0}));
    EXPECT_EQ(play(q_driver), (std::vector<std::int16_t>{7, 8, 9}));
}

TEST_F(Generators, HearMyselfHalvesAsFloatingPointThenPlaysTruncated)
{
    OutputStreamGenerator blocks = generator(OutputMode::hear_myself);
    volume = 0.5;
    std::ranges::copy(std::vector<std::int16_t>{3, -3, 101}, blocks.next()->begin());
    static_cast<void>(blocks.next());
    // The halves are 1.5, -1.5 and 50.5. Truncation goes toward zero, so -1.5 plays as -1, where
    // rounding down would give -2.
    EXPECT_EQ(play(q_out), (std::vector<std::int16_t>{1, -1, 50}));
}

TEST_F(Generators, TheTestGeneratorIgnoresTheVolume)
{
    OutputStreamGenerator blocks = generator(OutputMode::test);
    // Scaling would turn 10, 11, 12 into 2.5, 2.75 and 3, so an applied volume could not go
    // unnoticed.
    volume = 0.25;
    fill(*blocks.next(), 10);
    static_cast<void>(blocks.next());
    EXPECT_EQ(play(q_out), (std::vector<std::int16_t>{10, 11, 12}));
}

TEST_F(Generators, AFailingStreamStartEndsTheRun)
{
    OutputStreamGenerator blocks{OutputMode::conversion,
        OutputRoute{stop_event, q_out, q_driver, volume, [] { return std::optional(3); },
            [](OutputMode) { throw std::runtime_error("no device"); }}};
    EXPECT_THROW(static_cast<void>(blocks.next()), std::runtime_error);
    // The failed start finishes the generator: a further request gives the end and does not try
    // the start again.
    EXPECT_FALSE(blocks.next().has_value());
}

TEST_F(Generators, WithoutABlockSizeTheFirstRequestFails)
{
    OutputStreamGenerator blocks{OutputMode::conversion,
        OutputRoute{
            stop_event, q_out, q_driver, volume, [] { return std::optional<int>(); }, [](OutputMode) {}}};
    EXPECT_THROW(static_cast<void>(blocks.next()), std::exception);
}

TEST_F(Generators, TheInputGeneratorsFirstRequestDiscardsWhatTheQueueHeld)
{
    // A leftover from before the run. The first pair must carry the captured samples and their
    // status 2, not this item.
    q_in.put_wake_up();
    InputStreamGenerator pairs = input_generator();
    const std::array<std::int16_t, 4> captured{4, 5, 6, 7};
    std::thread capture([&] {
        // Samples captured before the renewal would be discarded with the old item, and next()
        // would go on waiting.
        await_input_renewal();
        q_in.capture(captured.data(), captured.size(), SampleFormat::int16, 1, 2);
    });
    const std::optional<InputPair> pair = pairs.next();
    capture.join();
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(std::vector<std::int16_t>(pair->block.begin(), pair->block.end()),
        (std::vector<std::int16_t>{4, 5, 6, 7}));
    EXPECT_EQ(pair->status, 2U);
}

TEST_F(Generators, AConsumerWaitingAtAStopReceivesTheWakeUpItemAndThenTheEnd)
{
    q_in.put_wake_up();
    InputStreamGenerator pairs = input_generator();
    std::optional<InputPair> pair;
    std::atomic<int> consumer_id{0};
    std::thread consumer([&] {
        // Stored before next(), because the main thread needs the id while this thread is blocked
        // inside that call.
        consumer_id = talvero::test::current_thread_id();
        pair = pairs.next();
    });
    // The renewal happens inside next(), so once it is seen the consumer's id has been stored as
    // well.
    await_input_renewal();
    EXPECT_TRUE(talvero::test::wait_until_thread_blocks(consumer_id.load()));
    stop();
    consumer.join();
    ASSERT_TRUE(pair.has_value());
    // The wake-up item arrives as an ordinary pair, a single zero sample with status 1. Only the
    // request after it reports the end.
    EXPECT_EQ(
        std::vector<std::int16_t>(pair->block.begin(), pair->block.end()), std::vector<std::int16_t>{0});
    EXPECT_EQ(pair->status, 1U);
    EXPECT_FALSE(pairs.next().has_value());
}

TEST_F(Generators, AConsumerThatMissedTheWakeUpItemStillEndsAfterAStop)
{
    q_in.put_wake_up();
    InputStreamGenerator pairs = input_generator();
    std::thread capture([&] {
        await_input_renewal();
        const std::array<std::int16_t, 1> sample{1};
        q_in.capture(sample.data(), sample.size(), SampleFormat::int16, 1, 0);
    });
    ASSERT_TRUE(pairs.next().has_value());
    capture.join();
    // The stop ran between the consumer's test of the stop event and its
    // look at the queue: the wake-up item went to the queue it no longer sees.
    stop();
    // Puts the consumer back to the moment before it could see the stop. The renewed queue is
    // empty and gets no further item, so only the event set by the other thread can end the wait.
    stop_event.clear();
    // The initialiser runs on the thread that creates late_stop, so consumer_id names the consumer
    // and not the new thread.
    std::thread late_stop([&, consumer_id = talvero::test::current_thread_id()] {
        // Only once the consumer waits for the queue.
        EXPECT_TRUE(talvero::test::wait_until_thread_blocks(consumer_id));
        stop_event.set();
    });
    EXPECT_FALSE(pairs.next().has_value());
    late_stop.join();
}

} // namespace
