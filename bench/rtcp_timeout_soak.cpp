#include "streaming_voice_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace talvero {
namespace {

using namespace std::chrono_literals;
using test::StreamingClientVoice;

// rtpbin retires sources of our own by RTCP time-out about 25 s into a
// session; the remote track must not end with them. The suite checks the
// same filter with time-outs that it raises itself; this waits for the real
// ones.
TEST_F(StreamingClientVoice, KeepsConvertingPastTheRtcpTimeouts)
{
    start();
    ASSERT_TRUE(log_.wait_for("warmed up")) << testing::PrintToString(log_.events());
    std::this_thread::sleep_for(25s);
    EXPECT_TRUE(chirps_reach_the_virtual_device()) << "the converted voice stopped during the session";
    EXPECT_EQ(log_.events(), std::vector<std::string>{"warmed up"});
    end();
}

} // namespace
} // namespace talvero
