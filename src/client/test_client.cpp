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
    const std::lock_guard lock(pending_mutex_);
    cur_out_buffer_.insert(cur_out_buffer_.end(), audio.begin(), audio.end());
    if (!output || !out_blocksize || *out_blocksize <= 0) {
        return;
    }
    const auto blocksize = static_cast<std::size_t>(*out_blocksize);
    std::size_t taken = 0;
    while (cur_out_buffer_.size() - taken >= blocksize) {
        const std::optional<std::span<std::int16_t>> block = (*output)();
        if (!block) {
            break;
        }
        const auto first = cur_out_buffer_.begin() + static_cast<std::ptrdiff_t>(taken);
        std::copy_n(first, std::min(blocksize, block->size()), block->begin());
        taken += blocksize;
    }
    cur_out_buffer_.erase(
        cur_out_buffer_.begin(), cur_out_buffer_.begin() + static_cast<std::ptrdiff_t>(taken));
}

void TestClient::stop()
{
    frontend_.stop();
    const std::lock_guard lock(pending_mutex_);
    cur_out_buffer_.clear();
}

void TestClient::close()
{
    frontend_.close();
}

std::size_t TestClient::pending_samples() const
{
    const std::lock_guard lock(pending_mutex_);
    return cur_out_buffer_.size();
}

} // namespace talvero
