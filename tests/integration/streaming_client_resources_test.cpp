#include "process_resources.h"
#include "streaming_client_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace talvero {
namespace {

using namespace std::chrono_literals;
using test::ProcessResources;
using test::StreamingClient;

constexpr int sessions = 20;
// The first sessions fill the caches that stay for the process (GStreamer's
// plugin registry and element factories, the sound server's client context,
// the allocator's arenas); growth is measured from here on.
constexpr int settled_after_session = 5;

// A leaked pipeline or capture keeps several threads, sockets and pipes and
// hundreds of kB per session, i.e. beyond these over 15 sessions. The slack
// is for what comes and goes on its own: an idle thread of GLib's shared
// pool that has not timed out yet (the count moves between 15 and 16), a
// socket of the sound server that closes a moment later, and the heap's
// fragmentation (about 1 MB over 15 sessions with two malloc arenas, see
// the test's environment).
constexpr std::size_t thread_slack = 2;
constexpr std::size_t fd_slack = 2;
constexpr std::size_t resident_slack_kb = std::size_t{4} * 1024;

std::size_t count_of(const std::vector<std::string>& events, const std::string& event)
{
    return static_cast<std::size_t>(std::ranges::count(events, event));
}

class StreamingClientResources : public StreamingClient {
protected:
    // One session: warmed up, streaming until the converted voice plays,
    // stopped and joined.
    void convert_once(std::size_t session_number)
    {
        const std::uint64_t played_before = blocks_played();
        start();
        ASSERT_TRUE(
            test::eventually([&] { return count_of(log_.events(), "warmed up") >= session_number; }, 20s))
            << testing::PrintToString(log_.events());
        ASSERT_EQ(count_of(log_.events(), "warmed up"), session_number)
            << testing::PrintToString(log_.events());
        // Every part of a session is built once its voice has come through.
        ASSERT_TRUE(test::eventually([&] { return blocks_played() > played_before; }, 20s))
            << "no converted voice came through";
        end();
        ASSERT_EQ(count_of(log_.events(), "finished"), session_number)
            << testing::PrintToString(log_.events());
    }

    // Low noise as the microphone, for every session of the test.
    test::SinkPlayback microphone_{
        test::microphone_feed_sink, test::test_signal(std::size_t{48000} * 180, 7, 2000), folder_.path()};
};

// AddressSanitizer keeps freed memory in its quarantine (hundreds of MB), so
// resident memory says nothing about leaks there; LeakSanitizer covers them.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool resident_memory_meaningful = false;
#else
constexpr bool resident_memory_meaningful = true;
#endif

void print(int session, const ProcessResources& resources)
{
    std::printf("after session %2d: threads %3zu   open fds %3zu   VmRSS %7zu kB\n", session,
        resources.threads, resources.open_fds, resources.resident_kb);
}

TEST_F(StreamingClientResources, KeepsThreadsDescriptorsAndMemoryFlatOverTwentySessions)
{
    ProcessResources settled;
    for (int session = 1; session <= sessions; ++session) {
        convert_once(static_cast<std::size_t>(session));
        if (HasFatalFailure()) {
            return;
        }
        const auto now = ProcessResources::now();
        print(session, now);
        if (session == settled_after_session) {
            settled = now;
        }
    }
    const auto last = ProcessResources::now();

    EXPECT_LE(last.threads, settled.threads + thread_slack);
    EXPECT_LE(last.open_fds, settled.open_fds + fd_slack);
    if (resident_memory_meaningful) {
        EXPECT_LE(last.resident_kb, settled.resident_kb + resident_slack_kb);
    }
    EXPECT_EQ(client_.engine_state(), State::PENDING);
}

} // namespace
} // namespace talvero
