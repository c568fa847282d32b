// Cost of the audio callbacks and of an output generator's request, with a
// count of the allocations each callback makes (expected: none).
#include "audio/input_queue.h"
#include "audio/output_queue.h"
#include "audio/output_stream_generator.h"
#include "counting_new.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

using namespace talvero::audio;

constexpr std::size_t output_frames = 960;

// Allocations made inside the timed part, per iteration.
class AllocationCount {
public:
    // begin and end work in pairs around the code under test: with 100 allocations before and 103
    // after, end adds 3, and whatever runs between two pairs is not counted.
    void begin() noexcept { before_ = talvero::test::allocations_so_far(); }
    void end() noexcept { counted_ += talvero::test::allocations_so_far() - before_; }
    void report(benchmark::State& state) const
    {
        // The average flag divides the sum by the iterations: 3 allocations over 1000 iterations
        // are reported as 0.003.
        state.counters["allocations_per_call"]
            = benchmark::Counter(static_cast<double>(counted_), benchmark::Counter::kAvgIterations);
    }

private:
    std::size_t before_ = 0;
    std::size_t counted_ = 0;
};

// Times only the callback (manual time): the producer's put runs outside it.
void output_callback(benchmark::State& state, SampleStorage storage)
{
    OutputQueue queue(4);
    std::vector<std::int16_t> buffer(output_frames);
    AllocationCount count;
    for ([[maybe_unused]] auto _ : state) {
        // One block in for each block's worth played keeps the queue from running empty or filling
        // up over the iterations.
        queue.put(queue.take_empty_block(storage, output_frames));
        count.begin();
        const auto start = std::chrono::steady_clock::now();
        queue.play(buffer.data(), output_frames, SampleFormat::int16, 1);
        const auto end = std::chrono::steady_clock::now();
        count.end();
        // Takes effect only under manual timing, so a benchmark built on this function must be
        // registered with UseManualTime.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        benchmark::DoNotOptimize(buffer.data());
    }
    count.report(state);
}

void BM_OutputCallbackPlaysBlock(benchmark::State& state)
{
    output_callback(state, SampleStorage::pcm16);
}
void BM_OutputCallbackPlaysMonitorCopy(benchmark::State& state)
{
    output_callback(state, SampleStorage::scaled);
}

// Nothing is ever put, so each play meets an empty queue. With no producer work to leave out, the
// loop's own timing is enough and one begin and end pair spans all iterations.
void BM_OutputCallbackHoldsLastSample(benchmark::State& state)
{
    OutputQueue queue(4);
    std::vector<std::int16_t> buffer(output_frames);
    AllocationCount count;
    count.begin();
    for ([[maybe_unused]] auto _ : state) {
        queue.play(buffer.data(), output_frames, SampleFormat::int16, 1);
        benchmark::DoNotOptimize(buffer.data());
    }
    count.end();
    count.report(state);
}

void BM_InputCallback(benchmark::State& state)
{
    const auto frames = static_cast<std::size_t>(state.range(0));
    InputQueue queue;
    const StopEvent stop;
    const std::vector<std::int16_t> captured(frames, 7);
    AllocationCount count;
    for ([[maybe_unused]] auto _ : state) {
        count.begin();
        const auto start = std::chrono::steady_clock::now();
        queue.capture(captured.data(), frames, SampleFormat::int16, 1, 0);
        const auto end = std::chrono::steady_clock::now();
        count.end();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // Takes the block out and returns it after the clock has stopped, so captured blocks do
        // not pile up from one iteration to the next.
        queue.give_back(queue.wait_next(stop)->block);
    }
    count.report(state);
}

void BM_HearMyselfRequest(benchmark::State& state)
{
    // The route is built from these locals; declared before the generator, they are destroyed
    // after it.
    StopEvent stop;
    OutputQueue q_out(4);
    OutputQueue q_driver(4);
    const std::atomic<double> volume{0.5};
    OutputStreamGenerator blocks(OutputMode::hear_myself,
        OutputRoute{stop, q_out, q_driver, volume,
            [] { return std::optional(static_cast<int>(output_frames)); }, [](OutputMode) {}});
    std::vector<std::int16_t> buffer(output_frames);
    AllocationCount count;
    for ([[maybe_unused]] auto _ : state) {
        count.begin();
        const auto block = blocks.next();
        count.end();
        // Writing the samples falls inside the measured time but outside the allocation count.
        std::ranges::fill(*block, 1000);
        // The callbacks' share is timed by the benchmarks above.
        state.PauseTiming();
        // One play per queue for each request, of as many frames as the route's lambda returns,
        // keeps both queues drained.
        q_out.play(buffer.data(), output_frames, SampleFormat::int16, 1);
        q_driver.play(buffer.data(), output_frames, SampleFormat::int16, 1);
        state.ResumeTiming();
    }
    count.report(state);
}

} // namespace

BENCHMARK(BM_OutputCallbackPlaysBlock)->UseManualTime();
BENCHMARK(BM_OutputCallbackPlaysMonitorCopy)->UseManualTime();
BENCHMARK(BM_OutputCallbackHoldsLastSample);
// Runs twice, with 256 and with 960 frames per capture, read through range(0).
BENCHMARK(BM_InputCallback)->Arg(256)->Arg(960)->UseManualTime();
BENCHMARK(BM_HearMyselfRequest);
