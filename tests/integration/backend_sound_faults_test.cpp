#include "application/talvero_application.h"
#include "audio_rig.h"
#include "backend_support/backend_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvero::test {
namespace {

using Events = std::vector<std::string>;

// A signed-in backend on a rig of its own, whose sound server goes under it.
// The rig is whole again after each test.
// A fixture, made and destroyed by the test framework alone:
// NOLINTNEXTLINE(cppcoreguidelines-special-member-functions,cppcoreguidelines-virtual-class-destructor)
class BackendSoundFaults : public Backend {
protected:
    ~BackendSoundFaults() override
    {
        run_rig_action("kill-server");
        EXPECT_EQ(run_rig_action("start-server"), 0);
    }
};

// The streams that the sign-in built ahead spare the first start the rate
// checks that would have found the server gone.
TEST_F(BackendSoundFaults, AFirstStartAfterTheSoundServerWentSaysThatNoneAnswers)
{
    ASSERT_NO_FATAL_FAILURE(sign_in());
    ASSERT_EQ(run_rig_action("kill-server"), 0);
    backend->start();
    EXPECT_EQ(events->only({"signalStartConversion", "signalClientError"}),
        (Events{"signalStartConversion()",
            "signalClientError("
                + paragraph("No sound server or audio device answers for the input device 'default, ALSA'")
                + ")"}));
    EXPECT_FALSE(backend->conversion().conversion_running());
}

} // namespace
} // namespace talvero::test
