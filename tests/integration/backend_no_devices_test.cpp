#include "application/talvero_application.h"
#include "backend_support/backend_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvero::test {
namespace {

using Events = std::vector<std::string>;

// The audio library finds no device at all (its configuration is empty): the
// backend still comes up, and the sign-in set-up says why it cannot finish.
TEST_F(Backend, WithoutAudioDevicesTheSignInSetUpShowsTheDeviceText)
{
    EXPECT_TRUE(backend->device_list_in().isEmpty());
    verified_account(email);
    backend->check_login(QString::fromStdString(email), QString::fromUtf8(account_password));
    settle();
    EXPECT_EQ(events->only({"signalInitClientError", "signalLogin"}),
        (Events{"signalInitClientError("
                + paragraph("No audio input device was found. Connect one and sign in again.") + ")",
            "signalLogin(false)"}));
}

} // namespace
} // namespace talvero::test
