/*
 * Lends captured blocks to a consumer one at a time: each call of next takes back the block lent
 * before, checks the stop event and waits for another item. A stop or an exception ends the run
 * for good.
 */
#include "audio/input_stream_generator.h"

#include <utility>

namespace talvero::audio {

InputStreamGenerator::InputStreamGenerator(InputRoute route)
    : route_(std::move(route))
{
}

// The source gives up handed_, so its destructor cannot return the same block a second time.
InputStreamGenerator::InputStreamGenerator(InputStreamGenerator&& other) noexcept
    : route_(std::move(other.route_))
    , started_(other.started_)
    , finished_(other.finished_)
    , handed_(std::exchange(other.handed_, nullptr))
{
}

InputStreamGenerator::~InputStreamGenerator()
{
    give_back_handed_block();
}

void InputStreamGenerator::give_back_handed_block() noexcept
{
    if (handed_ != nullptr) {
        route_.q_in.give_back(std::exchange(handed_, nullptr));
    }
}

std::optional<InputPair> InputStreamGenerator::next()
{
    if (finished_) {
        return std::nullopt;
    }
    try {
        if (!started_) {
            started_ = true;
            route_.start_stream();
            // Renewing after the start discards whatever was captured or left waiting before this
            // point.
            route_.q_in.renew();
        } else {
            give_back_handed_block();
        }
        // Checked before waiting, so captures still queued when the stop is seen here are not
        // handed out.
        if (route_.stop_event.is_set()) {
            finished_ = true;
            return std::nullopt;
        }
        const std::optional<InputItem> item = route_.q_in.wait_next(route_.stop_event);
        if (!item) {
            finished_ = true;
            return std::nullopt;
        }
        handed_ = item->block;
        return InputPair{handed_->pcm(), item->status};
    } catch (...) {
        finished_ = true;
        throw;
    }
}

} // namespace talvero::audio
