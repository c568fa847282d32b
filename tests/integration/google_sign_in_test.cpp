#include "auth/google.h"
#include "auth/hub.h"
#include "auth/oauth_errors.h"
#include "auth_support/recorded_printers.h"
#include "auth_support/stand_ins.h"
#include "auth_support/test_browser.h"
#include "auth_support/worker.h"
#include "captured_error_output.h"
#include "common/json.h"
#include "platform/http/session.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace talvero::auth {
namespace {

using namespace std::chrono_literals;
using test::TestBrowser;
using Printed = std::vector<test::RecordedPrinters::Shown>;

const std::string success_page = "200\nThe auth flow is complete; you may close this window.";

// The claims of an emulator id token (an unsigned JWT).
Json claims_of(const std::string& id_token)
{
    // Takes the text between the first two dots: in "h.p.s" they stand at 1 and 3, so substr(2, 1)
    // gives "p". The signature is not looked at.
    const auto first_dot = id_token.find('.');
    const std::string payload
        = id_token.substr(first_dot + 1, id_token.find('.', first_dot + 1) - first_dot - 1);
    return parse_json(
        QByteArray::fromBase64(QByteArray::fromStdString(payload), QByteArray::Base64UrlEncoding)
            .toStdString());
}

class GoogleSignIn : public testing::Test {
protected:
    // Runs before each test, so no user or record of an earlier one carries over.
    void SetUp() override
    {
        test::identity_emulator::reset();
        test::database_stand_in::remove_records();
        test::oauth_stand_in::set_user("google-user-1", "google.user@example.com");
    }

    // The failure text of one sign-in, or "completed".
    static std::string failure_of_sign_in(GoogleAuth& google)
    {
        // Catches on the worker, because an exception that leaves the target reaches the caller as
        // an empty optional without its text.
        return test::run_on_worker<std::string>([&google]() -> std::string {
            try {
                return google.get_access_token().empty() ? "empty token" : "completed";
            } catch (const std::exception& error) {
                return error.what();
            }
        }).value_or("no result");
    }

    http::Session session;
    TestBrowser browser{TestBrowser::Mode::follow};
};

TEST_F(GoogleSignIn, HubSignsInThroughTheBrowser)
{
    AuthorizationHub hub{IdentityTransport{session}};
    test::RecordedPrinters printers;
    printers.install(hub);

    testing::internal::CaptureStdout();
    // An empty optional means that the sign-in threw, so comparing with true rules out both a
    // refusal and an exception.
    const std::optional<bool> logged = test::run_on_worker<bool>([&hub] { return hub.login_with_google(); });
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(logged, true);
    EXPECT_TRUE(hub.logged());
    EXPECT_EQ(hub.username(), "google.user@example.com");
    EXPECT_TRUE(hub.token().has_value());
    EXPECT_TRUE(printers.shown().empty());
    EXPECT_EQ(browser.last_page(), success_page);

    ASSERT_EQ(browser.opened().size(), 1U);
    const std::string& url = browser.opened()[0];
    // rfind from position 0 can match only at the start. The prefix stops at the state, whose
    // value the test cannot know beforehand.
    EXPECT_EQ(url.rfind("http://127.0.0.1:9090/authorize?response_type=code&client_id="
                        "100000000001-6mdmhekn6uipwd9usqzgjqcva7nhl8tg.apps.googleusercontent.com"
                        "&redirect_uri=http%3A%2F%2F127.0.0.1%3A8001%2F&scope=openid%20https%3A%2F%2F"
                        "www.googleapis.com%2Fauth%2Fuserinfo.email%20https%3A%2F%2Fwww.googleapis.com%2F"
                        "auth%2Fuserinfo.profile&state=",
                  0),
        0U);
    EXPECT_NE(url.find("&code_challenge_method=S256"), std::string::npos);
    EXPECT_NE(output.find("Please visit this URL: " + url + "\n"), std::string::npos);
}

TEST_F(GoogleSignIn, HubSignsUpAndRefusesAnAccountThatHasARecord)
{
    test::oauth_stand_in::set_user("google-user-2", "new.user@example.com");
    AuthorizationHub hub{IdentityTransport{session}};
    test::RecordedPrinters printers;
    printers.install(hub);

    EXPECT_EQ(test::run_on_worker<bool>([&hub] { return hub.register_with_google(); }), true);
    ASSERT_TRUE(hub.token().has_value());
    // The test does not know the user id beforehand; it reads it from the token to store the
    // record under the same id, which the second registration then runs into.
    const std::string uid = claims_of(*hub.token())["user_id"];
    test::database_stand_in::store_user_record(uid, R"({"plan": "free"})");

    EXPECT_EQ(test::run_on_worker<bool>([&hub] { return hub.register_with_google(); }), false);
    EXPECT_FALSE(hub.logged());
    EXPECT_EQ(printers.shown(), (Printed{{"social_signup", "Account already exists"}}));
    // A refused registration leaves the hub not logged in, yet it keeps the account's token and
    // name, so a token alone does not mean a login.
    ASSERT_TRUE(hub.token().has_value());
    EXPECT_EQ(claims_of(*hub.token())["user_id"], uid);
    EXPECT_EQ(hub.username(), "new.user@example.com");
}

TEST_F(GoogleSignIn, TakenPortMovesTheFlowUpForGood)
{
    QTcpServer blocker;
    // Holds the first port before the sign-in starts, so the flow has to listen on the next one,
    // 8002.
    ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, GoogleAuth::first_port));
    GoogleAuth google(session);

    EXPECT_EQ(failure_of_sign_in(google), "completed");
    EXPECT_EQ(google.port(), 8002);
    ASSERT_EQ(browser.opened().size(), 1U);
    EXPECT_NE(browser.opened()[0].find("redirect_uri=http%3A%2F%2F127.0.0.1%3A8002%2F"), std::string::npos);

    // With 8001 free again, the same object still uses 8002: the port it moved to is kept for
    // later sign-ins.
    blocker.close();
    EXPECT_EQ(failure_of_sign_in(google), "completed");
    ASSERT_EQ(browser.opened().size(), 2U);
    EXPECT_NE(browser.opened()[1].find("127.0.0.1%3A8002"), std::string::npos);
    EXPECT_EQ(google.port(), 8002);
}

TEST_F(GoogleSignIn, SilentConnectionDoesNotHoldUpTheRedirect)
{
    browser.set_mode(TestBrowser::Mode::preconnect);
    // A flow that served connections strictly one after another would wait on the silent one until
    // these five seconds ran out.
    GoogleAuth google(session, 5s);
    EXPECT_EQ(failure_of_sign_in(google), "completed");
    EXPECT_EQ(browser.last_page(), success_page);
}

// The reason in why is expected twice, in the exception text and on the error page. The name
// becomes part of the test's name.
struct RefusedRedirect {
    const char* name;
    TestBrowser::Mode mode;
    const char* why;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a parameter, which it
// would otherwise show as raw bytes.
void PrintTo(const RefusedRedirect& redirect, std::ostream* out)
{
    *out << redirect.name;
}

class RefusedRedirectTest : public GoogleSignIn, public testing::WithParamInterface<RefusedRedirect> { };

// A redirect that does not complete the sign-in ends it with an error page,
// and the port stays where it was.
TEST_P(RefusedRedirectTest, EndsTheSignInWithItsReason)
{
    browser.set_mode(GetParam().mode);
    GoogleAuth google(session);
    EXPECT_EQ(failure_of_sign_in(google), std::string("The browser sign-in failed: ") + GetParam().why);
    EXPECT_EQ(
        browser.last_page().rfind(std::string("400\nThe sign-in failed: ") + GetParam().why + ".", 0), 0U);
    EXPECT_EQ(google.port(), 8001);
}

INSTANTIATE_TEST_SUITE_P(Redirects, RefusedRedirectTest,
    testing::Values(RefusedRedirect{
        "RefusedConsent", TestBrowser::Mode::deny, "the provider refused it (access_denied)"}),
    [](const testing::TestParamInfo<RefusedRedirect>& param) { return std::string(param.param.name); });

// A request that does not carry this sign-in's state, as any page in the
// browser could send, is refused and cannot end the sign-in.
TEST_F(GoogleSignIn, RedirectWithAForgedStateIsRefusedAndTheSignInGoesOn)
{
    browser.set_mode(TestBrowser::Mode::forge_state);
    GoogleAuth google(session);
    EXPECT_EQ(failure_of_sign_in(google), "completed");
    // Both replies end up in the recorded text in order: 400 for the forged request, then 200 for
    // the redirect that finished the sign-in.
    EXPECT_EQ(
        browser.last_page(), "400\nThis page does not belong to the sign-in under way.\n" + success_page);
}

// Runs `target` on a sign-in worker that stays alive after this returns, once
// the flow waits for the browser.
template <class Result>
std::unique_ptr<ThreadWithReturnValue<Result>> waiting_worker(std::function<Result()> target,
    const TestBrowser& browser, typename ThreadWithReturnValue<Result>::Cancel cancel = {})
{
    // Callers name Result themselves, since it cannot be deduced from a lambda.
    auto worker = std::make_unique<ThreadWithReturnValue<Result>>(
        std::move(target), std::nullopt, QStringLiteral("google-sign-in"), std::move(cancel));
    worker->start();
    // An opened address is the sign that the flow is waiting. ASSERT would need a void function,
    // so the worker is returned even after a failed wait.
    EXPECT_TRUE(QTest::qWaitFor([&browser] { return !browser.opened().empty(); }, 10000));
    return worker;
}

TEST_F(GoogleSignIn, CancelEndsTheWaitForTheBrowserAndLaterSignIns)
{
    // In this mode the browser takes the address but never comes back, so the sign-in keeps
    // waiting.
    browser.set_mode(TestBrowser::Mode::close);
    AuthorizationHub hub{IdentityTransport{session}};
    test::RecordedPrinters printers;
    printers.install(hub);

    const test::CapturedErrorOutput error_output;
    auto worker = waiting_worker<bool>([&hub] { return hub.login_with_google(); }, browser);
    hub.cancel_google_sign_in();
    // The redirect wait is five minutes; the cancelled one ends long before.
    EXPECT_TRUE(worker->wait(QDeadlineTimer(30000)));
    EXPECT_FALSE(worker->join().has_value());
    // The cancel lasts: a new sign-in on the same hub also ends without a result, and before it
    // opens the browser.
    EXPECT_FALSE(test::run_on_worker<bool>([&hub] { return hub.login_with_google(); }).has_value());
    const std::string errors = error_output.text();

    EXPECT_NE(errors.find("Exception in thread google-sign-in: The sign-in in the browser was cancelled"),
        std::string::npos)
        << errors;
    EXPECT_EQ(browser.opened().size(), 1U) << "a sign-in after the cancel opened the browser";
    EXPECT_TRUE(printers.shown().empty());
    EXPECT_FALSE(hub.logged());
}

TEST_F(GoogleSignIn, WorkerThatGoesAwayCancelsTheWaitForTheBrowser)
{
    browser.set_mode(TestBrowser::Mode::close);
    AuthorizationHub hub{IdentityTransport{session}};
    test::RecordedPrinters printers;
    printers.install(hub);

    const test::CapturedErrorOutput error_output;
    // The test makes no cancel call of its own: dropping the worker has to run the callback, and
    // the report must be written by the time reset() returns.
    waiting_worker<bool>(
        [&hub] { return hub.login_with_google(); }, browser, [&hub] { hub.cancel_google_sign_in(); })
        .reset();
    const std::string errors = error_output.text();
    EXPECT_NE(errors.find("Exception in thread google-sign-in: The sign-in in the browser was cancelled"),
        std::string::npos)
        << errors;
}

// More connections than a browser opens are closed, oldest first.
TEST_F(GoogleSignIn, FloodOfConnectionsIsCutOff)
{
    browser.set_mode(TestBrowser::Mode::close);
    GoogleAuth google(session);
    auto worker = waiting_worker<std::string>([&google] { return google.get_access_token(); }, browser);

    std::vector<std::unique_ptr<QTcpSocket>> flood;
    for (int i = 0; i < 40; ++i) {
        flood.push_back(std::make_unique<QTcpSocket>());
        flood.back()->connectToHost(QHostAddress::LocalHost, GoogleAuth::first_port);
    }
    const auto cut_off = [&flood] {
        return std::ranges::count_if(
            flood, [](const auto& socket) { return socket->state() == QAbstractSocket::UnconnectedState; });
    };
    // Of 40 connections 24 get closed, which leaves 16 open, the newest among them. qWaitFor runs
    // the event loop, without which the sockets would not notice the closing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cut_off() == 24; }, 10000)) << cut_off() << " cut off";
    EXPECT_EQ(flood.back()->state(), QAbstractSocket::ConnectedState);

    const test::CapturedErrorOutput quiet; // the cancelled sign-in's report
    // Comes before reset(), because this worker was given no cancel callback and would still be
    // waiting for the browser.
    google.cancel();
    worker.reset();
}

TEST_F(GoogleSignIn, RefusingTokenEndpointEndsTheSignIn)
{
    test::oauth_stand_in::fail_next_token_request(test::oauth_stand_in::TokenFailure::status);
    GoogleAuth google(session);
    EXPECT_EQ(
        failure_of_sign_in(google), "The token endpoint refused the sign-in (503 temporarily_unavailable)");
    EXPECT_EQ(browser.last_page().rfind("400\nThe sign-in failed: The token endpoint refused", 0), 0U);
    // A refusal is an answer, so the flow gives up at once: one browser page and no move to
    // another port.
    EXPECT_EQ(browser.opened().size(), 1U);
    EXPECT_EQ(google.port(), 8001);
}

TEST_F(GoogleSignIn, LongRefusalOfTheTokenEndpointIsQuotedShort)
{
    test::oauth_stand_in::fail_next_token_request(test::oauth_stand_in::TokenFailure::long_error);
    GoogleAuth google(session);
    // The quoted reply is cut after 64 characters, here the 24 up to the question mark and 40
    // times x, and the dots mark the cut.
    EXPECT_EQ(failure_of_sign_in(google),
        "The token endpoint refused the sign-in (503 temporarily_unavailable?" + std::string(40, 'x')
            + "...)");
}

TEST_F(GoogleSignIn, LostTokenExchangeStartsAgainOnTheNextPort)
{
    // Here the token request gets no answer at all. Unlike a refusal, that restarts the whole
    // sign-in, so the browser opens a second time with the redirect on 8002.
    test::oauth_stand_in::fail_next_token_request(test::oauth_stand_in::TokenFailure::drop);
    GoogleAuth google(session);
    EXPECT_EQ(failure_of_sign_in(google), "completed");
    ASSERT_EQ(browser.opened().size(), 2U);
    EXPECT_NE(browser.opened()[1].find("127.0.0.1%3A8002"), std::string::npos);
    EXPECT_EQ(browser.last_page(), success_page);
    EXPECT_EQ(google.port(), 8002);
}

TEST_F(GoogleSignIn, ClosedBrowserEndsTheWorkerWithoutResult)
{
    browser.set_mode(TestBrowser::Mode::close);
    // Waits half a second for the redirect instead of five minutes, so the time-out comes quickly.
    AuthorizationHub hub{IdentityTransport{session}, 500ms};
    test::RecordedPrinters printers;
    printers.install(hub);

    const test::CapturedErrorOutput error_output;
    const std::optional<bool> logged = test::run_on_worker<bool>([&hub] { return hub.login_with_google(); });
    const std::string errors = error_output.text();

    // No value, not false: false is the answer for a refused account, whereas a time-out leaves
    // the worker as an exception.
    EXPECT_FALSE(logged.has_value());
    EXPECT_NE(errors.find(
                  "Exception in thread google-sign-in: The sign-in in the browser was not completed in time"),
        std::string::npos);
    EXPECT_TRUE(printers.shown().empty());
    EXPECT_FALSE(hub.logged());
    EXPECT_FALSE(hub.token().has_value());
}

} // namespace
} // namespace talvero::auth
