#pragma once

#include "audio/block_filler.h"
#include "audio/frontend.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace talvero {

// The microphone test: loops the microphone back to the output device through
// the audio front end, reporting an input level for every microphone block.
// `process` runs on the test's own thread; `stop` and `close` come from the
// GUI thread and end it.
class TestClient {
public:
    // Hands out the next empty output block to fill in place, or no value
    // once the front end has been stopped.
    using OutputBlocks = std::function<std::optional<std::span<std::int16_t>>()>;
    // Receives the input level (0 to 100) of each microphone block.
    using InputCallback = std::function<void(int)>;

    explicit TestClient(audio::WebRTCAudioFrontend& frontend);

    void set_input_callback(InputCallback input_callback);

    // The test loop; returns when the front end's microphone input ends.
    void process();
    // Ends the loop, leaving the streams open, and drops the pending samples.
    void stop();
    // Ends the loop and closes the test streams; the pending samples stay.
    void close();

    // Appends one microphone block to the pending samples and fills as many
    // output blocks as they make.
    void _fill_in_out_queue(std::span<const std::int16_t> audio);

    [[nodiscard]] std::size_t pending_samples() const;
    // The sample type of the blocks, as the front end named it when the test began.
    [[nodiscard]] const std::string& dtype() const noexcept { return dtype_; }

    std::optional<OutputBlocks> output;
    std::optional<int> out_blocksize;

private:
    audio::WebRTCAudioFrontend& frontend_;
    std::string dtype_;
    audio::BlockFiller cur_out_buffer_;
    InputCallback input_callback_;
};

} // namespace talvero
