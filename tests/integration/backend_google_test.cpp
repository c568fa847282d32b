#include "application/talvero_application.h"
#include "auth_support/stand_ins.h"
#include "auth_support/test_browser.h"
#include "backend_support/backend_fixture.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvero::test {
namespace {

using Events = std::vector<std::string>;

class BackendGoogle : public Backend {
protected:
    BackendGoogle()
    {
        // The Backend base has already built the backend here, so these settings act on flows
        // started later.
        database_stand_in::remove_records();
        oauth_stand_in::set_user("google-backend-user", "google.backend@example.com");
    }

    // Destroyed before ~Backend runs, so the backend closes when the browser is already gone.
    TestBrowser browser{TestBrowser::Mode::follow};
};

TEST_F(BackendGoogle, SignInThroughTheBrowserSetsUpThenAnswersTrue)
{
    backend->check_login_google();
    backend->check_login_google(); // ignored while the first one is pending
    ASSERT_TRUE(events->wait_for("signalLogin"));
    // The hand-over starts the set-up, whose requests run on the pool: the
    // answer follows the hand-over.
    EXPECT_EQ(events->only({"signalLoginGoogleFinished", "signalLogin", "signalUsernameChanged"}),
        (Events{"signalLoginGoogleFinished(true)", "signalUsernameChanged(google.backend@example.com)",
            "signalLogin(true)"}));
    // One page for two calls: the second call opened nothing.
    EXPECT_EQ(browser.opened().size(), 1U);
    EXPECT_TRUE(backend->accounts().token_refresher().isActive());
    EXPECT_EQ(backend->client().token(), backend->authhub().token());
    EXPECT_FALSE(backend->accounts().google_flow_pending());
}

TEST_F(BackendGoogle, SignUpThroughTheBrowserSetsUpThenAnswersTrue)
{
    // Replaces the user set by the constructor, so it must come before the flow starts.
    oauth_stand_in::set_user("google-backend-new-user", "google.new@example.com");
    backend->check_sign_up_google();
    ASSERT_TRUE(events->wait_for("signalSignUpGoogle"));
    // The error signal is listed although none is expected: if it came, the comparison would fail.
    EXPECT_EQ(events->only({"signalSignUpGoogleFinished", "signalSignUpGoogle", "signalSocialSignUpError"}),
        (Events{"signalSignUpGoogleFinished(true)", "signalSignUpGoogle(true)"}));
    EXPECT_EQ(backend->username(), QStringLiteral("google.new@example.com"));
}

TEST_F(BackendGoogle, AFlowWithoutResultShowsItsTextAndAnswersFalse)
{
    browser.set_mode(TestBrowser::Mode::deny);
    backend->check_login_google();
    ASSERT_TRUE(events->wait_for("signalLogin"));
    EXPECT_EQ(events->only({"signalSocialLoginError", "signalLoginGoogleFinished", "signalLogin"}),
        (Events{"signalSocialLoginError("
                + paragraph("Google sign-in failed: The browser sign-in failed: "
                            "the provider refused it (access_denied)")
                + ")",
            "signalLogin(false)", "signalLoginGoogleFinished(false)"}));
    EXPECT_FALSE(backend->authhub().logged());

    browser.set_mode(TestBrowser::Mode::follow);
    // wait_for searches all recorded events, so the earlier signalLogin(false) would end the next
    // wait at once.
    events->clear();
    backend->check_login_google();
    ASSERT_TRUE(events->wait_for("signalLogin")) << "a failed flow lets the next one start";
    EXPECT_EQ(events->only({"signalLogin"}), (Events{"signalLogin(true)"}));
}

TEST_F(BackendGoogle, ClosingDuringASignInDoesNotWaitForTheBrowser)
{
    browser.set_mode(TestBrowser::Mode::close);
    backend->check_login_google();
    // Closing must meet a flow that has already reached the browser.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.opened().empty(); }));
    QElapsedTimer closing;
    closing.start();
    backend->close();
    EXPECT_LT(closing.elapsed(), 5000);
    EXPECT_FALSE(backend->accounts().google_flow_pending());
}

} // namespace
} // namespace talvero::test
