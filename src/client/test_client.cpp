/*
 * Runs the microphone loopback. process() pulls input pairs from the front end until none is left,
 * reports each block's level and passes the block on to _fill_in_out_queue. There the samples join
 * those pending in cur_out_buffer_, which fills the blocks drawn from output.
 */
#include "client/test_client.h"

#include "client/input_level.h"

#include <algorithm>
#include <memory>

namespace talvero {

TestClient::TestClient(audio::WebRTCAudioFrontend& frontend)
    : frontend_(frontend)
    , dtype_(frontend.dtype())
{
}

void TestClient::set_input_callback(InputCallback input_callback)
{
    input_callback_ = std::move(input_callback);
}

void TestClient::process()
{
    // Size and source are set before the loop, as _fill_in_out_queue reads both for every block.
    out_blocksize = frontend_.out_blocksize();
    // The generator is shared so that the block source stays copyable.
    auto blocks = std::make_shared<audio::OutputStreamGenerator>(frontend_.output_stream_generator_test());
    output = [blocks] { return blocks->next(); };
    audio::InputStreamGenerator pairs = frontend_.input_stream_generator();
    while (const std::optional<audio::InputPair> pair = pairs.next()) {
        const int level = input_level_percent(pair->block);
        if (input_callback_) {
            input_callback_(level);
        }
        _fill_in_out_queue(pair->block);
    }
}

void TestClient::_fill_in_out_queue(std::span<const std::int16_t> audio)
{
    // A missing or negative size becomes 0, so the cast to size_t cannot wrap to a huge count.
    const auto block_frames = static_cast<std::size_t>(std::max(0, out_blocksize.value_or(0)));
    cur_out_buffer_.fill(audio, output ? block_frames : 0, output.value_or(OutputBlocks{}));
}

void TestClient::stop()
{
    frontend_.stop();
    cur_out_buffer_.clear();
}

void TestClient::close()
{
    frontend_.close();
}

std::size_t TestClient::pending_samples() const
{
    return cur_out_buffer_.pending();
}

} // namespace talvero
