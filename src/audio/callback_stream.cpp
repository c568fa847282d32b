/*
 * Connects a device stream to a queue through one heap-allocated Target. capturing and playing
 * each build a Target with one queue set and the other null, and pass its address as the
 * callback's user data. The callbacks then work on the Target alone, and on_finished tells an
 * unexpected end from a wanted one by the stopping flag.
 */
#include "audio/callback_stream.h"

#include "platform/threads/thread_name.h"

namespace talvero::audio {

namespace {

SampleFormat format_of(const platform::StreamRequest& request)
{
    // Every format other than paFloat32 is treated as int16.
    return request.format == paFloat32 ? SampleFormat::float32 : SampleFormat::int16;
}

template <typename Target> void on_finished(void* user_data) noexcept
{
    auto& target = *static_cast<Target*>(user_data);
    if (!target.stopping.load()) {
        target.failed.store(true);
    }
}

} // namespace

void CallbackStream::Target::name_thread() noexcept
{
    if (!thread_named.exchange(true, std::memory_order_relaxed)) {
        platform::set_current_thread_name(thread_name);
    }
}

std::unique_ptr<CallbackStream::Target> CallbackStream::make_target(
    InputQueue* input, OutputQueue* output, const platform::StreamRequest& request, const char* thread_name)
{
    auto target = std::make_unique<Target>();
    target->input = input;
    target->output = output;
    target->format = format_of(request);
    target->channels = request.channels;
    target->thread_name = thread_name;
    return target;
}

// The member order matters: target_ is set before its address goes to stream_, and stream_ is
// destroyed first. Moving the unique_ptr leaves that address unchanged.
CallbackStream::CallbackStream(
    std::unique_ptr<Target> target, const platform::StreamRequest& request, PaStreamCallback* callback)
    : target_(std::move(target))
    , stream_(request, callback, &on_finished<Target>, target_.get())
{
}

void CallbackStream::start()
{
    target_->thread_named.store(false, std::memory_order_relaxed);
    // Starting a stream that already runs leaves both flags alone. Otherwise they are cleared
    // before the start, so that a failure right after it is not wiped out.
    if (!stream_.is_running()) {
        target_->stopping.store(false);
        target_->failed.store(false);
    }
    stream_.start();
}

void CallbackStream::stop() noexcept
{
    // Set first, since on_finished may run while the stream stops and would otherwise record a
    // failure.
    target_->stopping.store(true);
    stream_.stop();
}

void CallbackStream::close() noexcept
{
    target_->stopping.store(true);
    stream_.close();
}

CallbackStream CallbackStream::capturing(
    InputQueue& queue, const platform::StreamRequest& request, const char* thread_name)
{
    // A lambda without captures converts to the C function pointer, so its state arrives through
    // user_data.
    PaStreamCallback* const capture
        = [](const void* in, void* /*out*/, unsigned long frames, const PaStreamCallbackTimeInfo* /*time*/,
              PaStreamCallbackFlags status, void* user_data) -> int {
        auto& target = *static_cast<Target*>(user_data);
        target.name_thread();
        target.input->capture(in, frames, target.format, target.channels, status);
        return paContinue;
    };
    return {make_target(&queue, nullptr, request, thread_name), request, capture};
}

CallbackStream CallbackStream::playing(
    OutputQueue& queue, const platform::StreamRequest& request, const char* thread_name)
{
    PaStreamCallback* const play
        = [](const void* /*in*/, void* out, unsigned long frames, const PaStreamCallbackTimeInfo* /*time*/,
              PaStreamCallbackFlags /*status*/, void* user_data) -> int {
        auto& target = *static_cast<Target*>(user_data);
        target.name_thread();
        target.output->play(out, frames, target.format, target.channels);
        return paContinue;
    };
    return {make_target(nullptr, &queue, request, thread_name), request, play};
}

} // namespace talvero::audio
