/*
 * Plays signals into audio sinks, records what the sinks receive, and compares the two sample by
 * sample. The recorders and players are command-line tools run by ChildProcess, which ends and
 * reaps its child on destruction. Audio passes through files of 16-bit little-endian samples, so
 * finish() must stop the recorder before it reads. The search functions expect exact sample
 * values: find_signal() gives the starting point from which played_with_holds() can follow the
 * rest.
 */
#include "audio_rig.h"

#include "eventually.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace talvero::test {

// Starts the program at once, with an empty path standing for /dev/null. The list must contain at
// least the program's name, which is looked up in PATH if it has no slash.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& stdin_path,
    const std::filesystem::path& stdout_path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, 0, stdin_path.empty() ? "/dev/null" : stdin_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdout_path.empty() ? "/dev/null" : stdout_path.c_str(),
        O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Not the test's error output: a child left behind by a test that died
    // without unwinding (a sanitizer's abort) would keep it open, and the
    // test runner waits for it to close before it reports the failure.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> arguments;
    arguments.reserve(argv.size() + 1);
    for (const std::string& argument : argv) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): posix_spawnp reads its arguments only
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    // The argument array of a new process has to end with a null pointer.
    arguments.push_back(nullptr);
    const int result = posix_spawnp(&pid_, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself and does not report through errno.
    if (result != 0) {
        throw std::runtime_error("cannot run " + argv.front());
    }
}

ChildProcess::~ChildProcess()
{
    // Signal first, then wait: a recorder does not end by itself, so waiting alone would block
    // forever.
    terminate();
    static_cast<void>(wait());
}

int ChildProcess::wait()
{
    // The child was already waited for; a second wait, such as the destructor's, returns 0 and
    // does nothing.
    if (pid_ <= 0) {
        return 0;
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    // Once reaped, the process number may be given to another process. Forgetting it keeps
    // terminate() from signalling a stranger.
    pid_ = -1;
    // This is the raw wait status, not the exit code: 0 means a normal exit with code 0, while
    // exit code 1 reads as 256 on Linux.
    return status;
}

void ChildProcess::terminate() // NOLINT(readability-make-member-function-const): ends the child
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
    }
}

int run_rig_action(const std::string& action, const std::vector<std::string>& arguments)
{
    const auto environment = [](const char* name) {
        const char* value = std::getenv(name);
        if (value == nullptr) {
            throw std::runtime_error(std::string(name) + " is not set");
        }
        return std::string(value);
    };
    // The script gets the action first, then the state path, then the caller's arguments in their
    // order.
    std::vector<std::string> command{
        environment("TALVERO_AUDIO_RIG_SCRIPT"), action, environment("TALVERO_AUDIO_RIG_STATE")};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ChildProcess process(command, {}, {});
    return process.wait();
}

SinkRecording::SinkRecording(const std::string& sink, const std::filesystem::path& folder)
    : file_(folder / (sink + ".raw"))
{
    recorder_.emplace(std::vector<std::string>{"parec", "-d", sink + ".monitor", "--rate=48000",
                          "--channels=1", "--format=s16le", "--latency-msec=10", "--raw"},
        std::filesystem::path(), file_);
    // parec needs a moment before it captures anything: the recording
    // starts with its first samples.
    if (!eventually([this] { return samples_so_far() > 0; }, std::chrono::seconds(5))) {
        // The exception destroys the members already built, so the recorder process is ended here
        // too.
        throw std::runtime_error("The recorder of " + sink + " captures nothing");
    }
}

std::size_t SinkRecording::samples_so_far() const
{
    std::error_code missing;
    const auto bytes = std::filesystem::file_size(file_, missing);
    // Before the recorder has created its file the size query fails, which counts as no samples
    // yet. A sample has two bytes, and half a sample is not counted.
    return missing ? 0 : static_cast<std::size_t>(bytes / 2);
}

std::vector<std::int16_t> SinkRecording::finish()
{
    // Destroying the process object waits for the recorder to exit, so the file no longer grows
    // while it is read.
    recorder_.reset();
    std::ifstream in(file_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t sample = 0; sample < samples.size(); ++sample) {
        const auto low = static_cast<unsigned char>(bytes[2 * sample]);
        const auto high = static_cast<unsigned char>(bytes[2 * sample + 1]);
        // Low byte first: the bytes 0x01 and 0x80 give 0x8001, which is -32767 as a signed sample.
        samples[sample] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8U)));
    }
    return samples;
}

namespace {

constexpr const char* stereo_recorder_node = "TalveroStereoRecorder";

// True if the link was made. A failure is an ordinary result, because the ports may not exist yet
// and the caller can try again.
bool link_ports(const std::string& output, const std::string& input)
{
    ChildProcess link({"pw-link", output, input}, {}, {});
    return link.wait() == 0;
}

} // namespace

StereoRecording::StereoRecording(
    const std::string& left_sink, const std::string& right_sink, const std::filesystem::path& folder)
    : file_(folder / "stereo-recording.wav")
{
    // Not linked to anything by the session manager: only to the two
    // monitors below.
    recorder_.emplace(std::vector<std::string>{"pw-record", "--target", "0", "--latency", "10ms", "--rate",
                          "48000", "--channels", "2", "--channel-map", "FL,FR", "--format", "s16", "-P",
                          std::string("{ node.name = ") + stereo_recorder_node + " }", file_.string()},
        std::filesystem::path(), std::filesystem::path());
    const std::string recorder = stereo_recorder_node;
    // The recorder's ports appear once its node is up.
    if (!eventually([&] { return link_ports(left_sink + ":monitor_MONO", recorder + ":input_FL"); },
            std::chrono::seconds(5))) {
        throw std::runtime_error("The stereo recorder cannot be linked to " + left_sink);
    }
    // No retry is needed here: the first link has just shown that the recorder's node is up.
    if (!link_ports(right_sink + ":monitor_MONO", recorder + ":input_FR")) {
        throw std::runtime_error("The stereo recorder cannot be linked to " + right_sink);
    }
}

StereoRecording::Channels StereoRecording::finish()
{
    recorder_.reset();
    std::ifstream in(file_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A WAV file: the samples follow the "data" chunk's tag and length,
    // which an ended recorder may not have filled in.
    const auto data = bytes.find("data");
    Channels channels;
    if (data == std::string::npos) {
        return channels;
    }
    // Four bytes of tag and four of length are skipped. With the tag at byte 36, the samples start
    // at byte 44.
    const std::size_t first = data + 8;
    const auto sample_at = [&bytes](std::size_t at) {
        const auto low = static_cast<unsigned char>(bytes[at]);
        const auto high = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8U)));
    };
    // A frame is four bytes, left sample then right. The end of the file decides when to stop, not
    // the stored length, and an incomplete last frame is dropped.
    for (std::size_t frame = first; frame + 4 <= bytes.size(); frame += 4) {
        channels.left.push_back(sample_at(frame));
        channels.right.push_back(sample_at(frame + 2));
    }
    return channels;
}

SinkPlayback::SinkPlayback(
    const std::string& sink, const std::vector<std::int16_t>& samples, const std::filesystem::path& folder)
{
    const std::filesystem::path file = folder / (sink + "-feed.raw");
    {
        // The stream lives in its own block so that it is flushed and closed before the player
        // opens the file as its input.
        std::ofstream out(file, std::ios::binary);
        for (const std::int16_t sample : samples) {
            // Through the unsigned type the bytes are well defined: -2 becomes 0xFFFE and is
            // written as 0xFE, then 0xFF, the order that s16le names.
            const auto bits = static_cast<std::uint16_t>(sample);
            out.put(static_cast<char>(bits & 0xFFU));
            out.put(static_cast<char>(bits >> 8U));
        }
    }
    // A player that falls behind leaves a gap of silence in the sink: on a
    // busy machine 20 ms of buffer was not always enough.
    player_.emplace(std::vector<std::string>{"pacat", "--playback", "-d", sink, "--rate=48000",
                        "--channels=1", "--format=s16le", "--latency-msec=200", "--raw"},
        file, std::filesystem::path());
}

// Returns the first offset at which the first match_length samples of the signal appear unchanged,
// or nothing if either side is shorter than that. One altered sample is enough to prevent a match.
std::optional<std::size_t> find_signal(const std::vector<std::int16_t>& recorded,
    const std::vector<std::int16_t>& signal, std::size_t match_length)
{
    if (signal.size() < match_length || recorded.size() < match_length) {
        return std::nullopt;
    }
    for (std::size_t start = 0; start + match_length <= recorded.size(); ++start) {
        if (std::equal(signal.begin(), signal.begin() + static_cast<std::ptrdiff_t>(match_length),
                recorded.begin() + static_cast<std::ptrdiff_t>(start))) {
            return start;
        }
    }
    return std::nullopt;
}

namespace {

// Whether `recorded` at `played` goes on with `signal` at `sample`, judged by
// enough samples that noise does not match by chance.
bool continues_with(const std::vector<std::int16_t>& recorded, std::size_t played,
    const std::vector<std::int16_t>& signal, std::size_t sample)
{
    constexpr std::size_t compared = 16;
    // Near the end of the signal fewer than 16 samples are left to compare. The caller makes sure
    // that the sample index is inside the signal, so the subtraction cannot wrap.
    const std::size_t length = std::min(compared, signal.size() - sample);
    return played + length <= recorded.size()
        && std::equal(signal.begin() + static_cast<std::ptrdiff_t>(sample),
            signal.begin() + static_cast<std::ptrdiff_t>(sample + length),
            recorded.begin() + static_cast<std::ptrdiff_t>(played));
}

} // namespace

// Follows the signal through the recording from start and tolerates two kinds of disturbance: a
// sample repeated while the output was held, and, if skippable_block_frames is not 0, a block
// missing from the signal. Any other difference gives no result. On success, end is the position
// just after the last matching sample.
std::optional<PlayedSignal> played_with_holds(const std::vector<std::int16_t>& recorded, std::size_t start,
    const std::vector<std::int16_t>& signal, std::size_t skippable_block_frames)
{
    PlayedSignal result;
    std::size_t played = start;
    for (std::size_t sample = 0; sample < signal.size(); ++sample, ++played) {
        // Passes over repeats of the previous sample. With the signal 5, 7, 9 and the recording 5,
        // 5, 5, 7, 9, the two extra fives are skipped and end is 5. The test against start keeps
        // the look-back inside the matched part.
        while (played < recorded.size() && recorded[played] != signal[sample] && played > start
            && recorded[played] == recorded[played - 1]) {
            ++played;
        }
        // Tried only after the repeats are passed. With a block of 480 and a mismatch at sample
        // 960, the recording has to go on with sample 1440; two blocks missing in a row are not
        // accepted.
        if (played < recorded.size() && recorded[played] != signal[sample] && skippable_block_frames > 0
            && sample + skippable_block_frames < signal.size()
            && continues_with(recorded, played, signal, sample + skippable_block_frames)) {
            sample += skippable_block_frames;
            ++result.skipped_blocks;
        }
        if (played >= recorded.size() || recorded[played] != signal[sample]) {
            return std::nullopt;
        }
    }
    result.end = played;
    return result;
}

// Makes a repeatable pseudo-random signal with values from -peak to peak: the same seed gives the
// same samples, and different seeds help to tell signals apart. The peak has to fit a 16-bit
// sample.
std::vector<std::int16_t> test_signal(std::size_t samples, std::uint32_t seed, int peak)
{
    std::vector<std::int16_t> signal(samples);
    std::uint32_t state = seed;
    for (std::int16_t& sample : signal) {
        // A linear congruential step; the unsigned arithmetic wraps at 32 bits by design.
        state = state * 1664525U + 1013904223U;
        // The upper half is used because the low bits of such a generator repeat after short
        // periods. With seed 0 and peak 1000 the first value is 15470, which leaves 1463 modulo
        // 2001 and becomes the sample 463.
        const auto spread = static_cast<int>(state >> 16U) % (2 * peak + 1);
        sample = static_cast<std::int16_t>(spread - peak);
    }
    return signal;
}

} // namespace talvero::test
