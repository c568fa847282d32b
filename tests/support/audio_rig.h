#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace talvero::test {

// The devices of the audio rig (tests/audio_rig/audio-rig).
inline constexpr const char* virtual_sink = "TalveroVirtualSink";
inline constexpr const char* speakers_sink = "TalveroSpeakersSink";
inline constexpr const char* microphone_feed_sink = "TalveroMicFeed";
inline constexpr const char* speakers_display_text = "  TalveroSpeakers";
inline constexpr const char* microphone_display_text = "  TalveroMicrophone";
// The PCM that records the microphone feed, as the audio library names it.
inline constexpr const char* microphone_device = "TalveroMicrophone";

// A child process, ended (SIGTERM) and reaped when it goes.
class ChildProcess {
public:
    // Runs `argv` with standard input and output from and to the given files
    // (/dev/null when empty), and its error output to /dev/null.
    ChildProcess(const std::vector<std::string>& argv, const std::filesystem::path& stdin_path,
        const std::filesystem::path& stdout_path);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for the process to end by itself; returns its exit status.
    int wait();
    void terminate();

private:
    pid_t pid_ = -1;
};

// Runs an action of the audio rig's script ("kill-server", "start-server",
// "remove-sink", ...) on the rig of this test run's own, which the
// environment names (TALVERO_AUDIO_RIG_SCRIPT, TALVERO_AUDIO_RIG_STATE).
// Returns the script's exit status.
int run_rig_action(const std::string& action, const std::vector<std::string>& arguments = {});

// Records a sink's monitor as signed 16-bit mono samples at 48000 Hz.
class SinkRecording {
public:
    SinkRecording(const std::string& sink, const std::filesystem::path& folder);
    // How many samples have reached the recording's file so far.
    [[nodiscard]] std::size_t samples_so_far() const;
    // Ends the recording and returns every sample it captured.
    std::vector<std::int16_t> finish();

private:
    std::filesystem::path file_;
    std::optional<ChildProcess> recorder_;
};

// Records two sinks' monitors as the two channels of one stream (one
// recorder, its inputs linked to both monitors in the sound server's graph),
// so that both channels share one clock and one start: a position in one is
// the same moment in the other.
class StereoRecording {
public:
    struct Channels {
        std::vector<std::int16_t> left;
        std::vector<std::int16_t> right;
    };

    // Returns once both monitors are linked; throws std::runtime_error when
    // the recorder or a link cannot be set up.
    StereoRecording(
        const std::string& left_sink, const std::string& right_sink, const std::filesystem::path& folder);
    // Ends the recording and returns every sample of both channels.
    Channels finish();

private:
    std::filesystem::path file_;
    std::optional<ChildProcess> recorder_;
};

// Plays samples (signed 16-bit mono, 48000 Hz) into a sink, in real time.
class SinkPlayback {
public:
    SinkPlayback(const std::string& sink, const std::vector<std::int16_t>& samples,
        const std::filesystem::path& folder);
    void wait() { player_->wait(); }

private:
    std::optional<ChildProcess> player_;
};

// Where `signal` starts in `recorded` (the first `match_length` samples
// compared exactly), if anywhere.
[[nodiscard]] std::optional<std::size_t> find_signal(const std::vector<std::int16_t>& recorded,
    const std::vector<std::int16_t>& signal, std::size_t match_length = 64);

// How `signal` was played into a recording.
struct PlayedSignal {
    std::size_t end = 0; // where its playing ends in the recording
    std::size_t skipped_blocks = 0; // whole blocks of it left out
};

// How `recorded` from `start` on holds `signal`, if it holds every sample in
// order, allowing runs of the last sample played (the hold of an output
// stream whose queue ran dry for a moment) between them. Given
// `skippable_block_frames`, a run of that many samples may also be left out:
// the block that an output queue skips when it has stayed ahead too long.
[[nodiscard]] std::optional<PlayedSignal> played_with_holds(const std::vector<std::int16_t>& recorded,
    std::size_t start, const std::vector<std::int16_t>& signal, std::size_t skippable_block_frames = 0);

// Deterministic noise-like samples of the given peak.
[[nodiscard]] std::vector<std::int16_t> test_signal(
    std::size_t samples, std::uint32_t seed, int peak = 20000);

} // namespace talvero::test
