#include "application/talvero_application.h"
#include "backend_support/backend_fixture.h"

#include <gtest/gtest.h>

#include <exception>
#include <future>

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

// Start-up opens the library in the background and checks the default
// devices' formats: with no device there is nothing to check, and no failure.
TEST_F(Backend, WithoutAudioDevicesTheLibraryOpensInTheBackground)
{
    std::promise<std::exception_ptr> opened;
    backend->audio_frontend().open_library_in_background(
        [&opened](const std::exception_ptr& failure) { opened.set_value(failure); });
    const std::exception_ptr failure = opened.get_future().get();
    if (failure) {
        EXPECT_NO_THROW(std::rethrow_exception(failure));
    }
    EXPECT_TRUE(backend->device_list_out().isEmpty());
}

} // namespace
} // namespace talvero::test
