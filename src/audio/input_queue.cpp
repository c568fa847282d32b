/*
 * Carries captured audio from the input stream's callback to a consumer. capture fills a pooled
 * block with the first channel as 16-bit samples and queues it; wait_next hands the item out, and
 * the block must come back through give_back to serve a later capture. renew swaps in an empty
 * queue, and the blocks left in the old one return to the pool once its last holder lets go.
 */
#include "audio/input_queue.h"

#include <chrono>

namespace talvero::audio {

namespace {

constexpr std::size_t items_capacity = 256;
constexpr std::chrono::milliseconds stop_check_interval{20};
constexpr unsigned long wake_up_status = 1;

} // namespace

InputQueue::Items::Items()
    : queue(items_capacity)
    , realtime_token(queue)
{
    // The token's producer gets its storage now, not in the first callback.
    InputItem primer;
    queue.enqueue(realtime_token, primer);
    static_cast<void>(queue.try_dequeue(primer));
}

InputQueue::InputQueue()
    : items_(make_items())
{
    pool_.reserve(ready_blocks, SampleStorage::pcm16, largest_block_frames);
}

std::shared_ptr<InputQueue::Items> InputQueue::make_items()
{
    // The deleter uses pool_, so pool_ must stay declared before items_ and thereby outlive it.
    return {std::make_unique<Items>().release(), [pool = &pool_](Items* items) {
                InputItem stale;
                while (items->queue.try_dequeue(stale)) {
                    pool->recycle(stale.block);
                }
                std::default_delete<Items>{}(items);
            }};
}

void InputQueue::capture(const void* buffer, unsigned long frames, SampleFormat format, int channels,
    unsigned long status) noexcept
{
    AudioBlock* block = pool_.take_realtime();
    if (block == nullptr || !block->set_frames_within_capacity(frames)) {
        if (block != nullptr) {
            pool_.recycle_realtime(block);
        }
        dropped_captures_.fetch_add(1);
        return;
    }
    const auto width = static_cast<std::size_t>(channels);
    const auto samples = block->pcm();
    if (format == SampleFormat::float32) {
        const auto* in = static_cast<const float*>(buffer);
        for (std::size_t frame = 0; frame < frames; ++frame) {
            // Full scale is 32768: 0.5 becomes 16384, while 1.0 gives 32768, one above the int16
            // maximum, and needs the saturation.
            samples[frame] = saturate_to_int16(static_cast<double>(in[frame * width]) * 32768.0);
        }
    } else {
        const auto* in = static_cast<const std::int16_t*>(buffer);
        for (std::size_t frame = 0; frame < frames; ++frame) {
            samples[frame] = in[frame * width];
        }
    }
    bool queued = false;
    items_.use_realtime([&](Items& items) {
        // try_enqueue fails rather than allocates; the block then goes back to the pool below and
        // the capture counts as dropped.
        queued = items.queue.try_enqueue(items.realtime_token, InputItem{block, status});
    });
    if (!queued) {
        pool_.recycle_realtime(block);
        dropped_captures_.fetch_add(1);
    }
}

void InputQueue::put_wake_up()
{
    // Asks for full capacity although one frame is used, because the block later joins those that
    // capture draws from.
    AudioBlock* block = pool_.take(SampleStorage::pcm16, largest_block_frames);
    static_cast<void>(block->set_frames_within_capacity(1));
    block->pcm()[0] = 0;
    // Enqueued without realtime_token, which is the callback's: two threads must not use one
    // producer token at once.
    items_.with_current([block](Items& items) { items.queue.enqueue(InputItem{block, wake_up_status}); });
}

void InputQueue::renew()
{
    // A consumer still waiting on the old queue keeps it, and the wake-up
    // item in it, until it has taken that item.
    static_cast<void>(items_.renew(make_items()));
}

std::optional<InputItem> InputQueue::wait_next(const StopEvent& stop)
{
    const auto items = items_.current();
    InputItem item;
    // The timeout lets the loop look at the stop event about every 20 ms when nothing arrives. The
    // non-waiting try below catches an item queued after the last timeout.
    while (!items->queue.wait_dequeue_timed(item, stop_check_interval)) {
        if (stop.is_set() && !stop.stop_under_way()) {
            // A wake-up item meant for this queue is in it by now.
            if (items->queue.try_dequeue(item)) {
                return item;
            }
            return std::nullopt;
        }
    }
    return item;
}

void InputQueue::give_back(AudioBlock* block)
{
    pool_.recycle(block);
}

std::size_t InputQueue::queued_items()
{
    return items_.with_current([](Items& items) { return items.queue.size_approx(); });
}

} // namespace talvero::audio
