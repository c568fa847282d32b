#include "audio/callback_stream.h"

namespace talvero::audio {

namespace {

SampleFormat format_of(const platform::StreamRequest& request)
{
    return request.format == paFloat32 ? SampleFormat::float32 : SampleFormat::int16;
}

} // namespace

CallbackStream::CallbackStream(
    std::unique_ptr<Target> target, const platform::StreamRequest& request, PaStreamCallback* callback)
    : target_(std::move(target))
    , stream_(request, callback, target_.get())
{
}

CallbackStream CallbackStream::capturing(InputQueue& queue, const platform::StreamRequest& request)
{
    PaStreamCallback* const capture
        = [](const void* in, void* /*out*/, unsigned long frames, const PaStreamCallbackTimeInfo* /*time*/,
              PaStreamCallbackFlags status, void* user_data) -> int {
        const auto& target = *static_cast<const Target*>(user_data);
        target.input->capture(in, frames, target.format, target.channels, status);
        return paContinue;
    };
    return {std::make_unique<Target>(Target{&queue, nullptr, format_of(request), request.channels}), request,
        capture};
}

CallbackStream CallbackStream::playing(OutputQueue& queue, const platform::StreamRequest& request)
{
    PaStreamCallback* const play
        = [](const void* /*in*/, void* out, unsigned long frames, const PaStreamCallbackTimeInfo* /*time*/,
              PaStreamCallbackFlags /*status*/, void* user_data) -> int {
        const auto& target = *static_cast<const Target*>(user_data);
        target.output->play(out, frames, target.format, target.channels);
        return paContinue;
    };
    return {std::make_unique<Target>(Target{nullptr, &queue, format_of(request), request.channels}), request,
        play};
}

} // namespace talvero::audio
