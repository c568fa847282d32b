#include "auth/hub.h"
#include "auth_support/recorded_printers.h"
#include "auth_support/stand_ins.h"
#include "auth_support/test_secrets.h"
#include "common/exceptions.h"
#include "platform/http/session.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

namespace talvero::auth {
namespace {

using namespace std::chrono_literals;
using Shown = test::RecordedPrinters::Shown;
using Printed = std::vector<Shown>;

const std::string faults = "http://127.0.0.1:9098";
const std::string unverified_text = "Click on verification link we just sent to your email and try again";

class Accounts : public testing::Test {
protected:
    void SetUp() override
    {
        test::identity_emulator::reset();
        use(IdentityTransport{session});
    }

    // The emulator keeps the e-mails it sent across wipes, so every test run
    // has an address of its own.
    static std::string address_of_this_test()
    {
        const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test.test_suite_name()) + '.' + test.name();
        for (char& character : name) {
            const auto byte = static_cast<unsigned char>(character);
            character = std::isalnum(byte) != 0 ? static_cast<char>(std::tolower(byte)) : '.';
        }
        return name + '.' + std::to_string(::getpid()) + "@example.com";
    }

    void use(const IdentityTransport& transport)
    {
        hub = std::make_unique<AuthorizationHub>(transport);
        printers = std::make_unique<test::RecordedPrinters>();
        printers->install(*hub);
    }

    // A signed-up account whose address is verified, signed out again.
    void verified_account(const std::string& address)
    {
        ASSERT_TRUE(hub->register_(address, test::account_password));
        test::identity_emulator::verify_email(address);
        hub->logout();
    }

    http::Session session;
    std::unique_ptr<AuthorizationHub> hub;
    std::unique_ptr<test::RecordedPrinters> printers;
    const std::string email = address_of_this_test();
};

TEST_F(Accounts, SignUpSignsInAtOnceAndSendsTheVerificationEmail)
{
    EXPECT_TRUE(hub->register_(email, test::account_password));
    EXPECT_TRUE(hub->logged());
    EXPECT_EQ(hub->username(), email);
    EXPECT_TRUE(hub->token().has_value());
    EXPECT_EQ(hub->expiresIn(), "3600");
    EXPECT_EQ(test::identity_emulator::count_codes(email, "VERIFY_EMAIL"), 1);
    EXPECT_FALSE(hub->is_email_verified());
    EXPECT_TRUE(printers->shown().empty());
}

TEST_F(Accounts, VerifiedAccountSignsIn)
{
    verified_account(email);
    EXPECT_FALSE(hub->logged());
    EXPECT_FALSE(hub->token().has_value());

    EXPECT_TRUE(hub->login(email, test::account_password));
    EXPECT_TRUE(hub->logged());
    EXPECT_EQ(hub->username(), email);
    EXPECT_TRUE(hub->is_email_verified());
    EXPECT_TRUE(printers->shown().empty());
}

TEST_F(Accounts, UnverifiedAccountIsRefusedWithOneMoreVerificationEmail)
{
    ASSERT_TRUE(hub->register_(email, test::account_password));
    const std::optional<std::string> sign_up_token = hub->token();
    hub->logout();

    EXPECT_FALSE(hub->login(email, test::account_password));
    EXPECT_FALSE(hub->logged());
    EXPECT_EQ(printers->shown(), (Printed{{"login", unverified_text}}));
    EXPECT_EQ(test::identity_emulator::count_codes(email, "VERIFY_EMAIL"), 2);
    EXPECT_EQ(hub->username(), email);
    ASSERT_TRUE(hub->token().has_value());
    EXPECT_FALSE(hub->token()->empty());
}

TEST_F(Accounts, VerificationCheckFollowsTheService)
{
    EXPECT_THROW((void)hub->is_email_verified(), LookupError);
    ASSERT_TRUE(hub->register_(email, test::account_password));
    EXPECT_FALSE(hub->is_email_verified());
    test::identity_emulator::verify_email(email);
    EXPECT_TRUE(hub->is_email_verified());
}

TEST_F(Accounts, ResendingSendsAnotherVerificationEmail)
{
    ASSERT_TRUE(hub->register_(email, test::account_password));
    hub->resend_email();
    EXPECT_EQ(test::identity_emulator::count_codes(email, "VERIFY_EMAIL"), 2);
}

TEST_F(Accounts, PasswordResetSendsTheResetEmailAndLeavesTheSignInAlone)
{
    verified_account(email);
    EXPECT_TRUE(hub->reset_password(email));
    EXPECT_EQ(test::identity_emulator::count_codes(email, "PASSWORD_RESET"), 1);
    EXPECT_FALSE(hub->logged());
    EXPECT_FALSE(hub->username().has_value());
}

TEST_F(Accounts, DeletionSignsOutAndRemovesTheAccount)
{
    ASSERT_TRUE(hub->register_(email, test::account_password));
    hub->delete_user();
    EXPECT_FALSE(hub->logged());
    EXPECT_FALSE(hub->username().has_value());
    EXPECT_FALSE(hub->token().has_value());

    EXPECT_FALSE(hub->login(email, test::account_password));
    EXPECT_EQ(printers->shown(), (Printed{{"login", "There is no account corresponding to this email"}}));
    EXPECT_FALSE(hub->token().has_value());
}

TEST_F(Accounts, RefreshGivesANewTokenAndKeepsTheLifetimeAndUser)
{
    ASSERT_TRUE(hub->register_(email, test::account_password));
    const std::optional<std::string> first = hub->token();
    // The emulator's tokens carry their issue time in seconds.
    std::this_thread::sleep_for(1100ms);
    hub->refresh_token();
    ASSERT_TRUE(hub->token().has_value());
    EXPECT_NE(hub->token(), first);
    EXPECT_EQ(hub->username(), email);
    EXPECT_EQ(hub->expiresIn(), "3600");
}

TEST_F(Accounts, RefreshWithoutSignInFailsAndKeepsTheToken)
{
    EXPECT_THROW(hub->refresh_token(), LookupError);
    EXPECT_FALSE(hub->token().has_value());
}

TEST_F(Accounts, FailedSignInOrSignUpLeavesNoEarlierReply)
{
    verified_account(email);
    ASSERT_TRUE(hub->login(email, test::account_password));
    EXPECT_FALSE(hub->login(email, test::other_password));
    EXPECT_FALSE(hub->token().has_value());
    EXPECT_FALSE(hub->username().has_value());

    ASSERT_TRUE(hub->login(email, test::account_password));
    EXPECT_FALSE(hub->register_(email, test::account_password));
    EXPECT_FALSE(hub->token().has_value());
    EXPECT_FALSE(hub->expiresIn().has_value());
}

TEST_F(Accounts, RefusedProviderSignInReachesTheSocialSignInPage)
{
    verified_account(email);
    ASSERT_TRUE(hub->login(email, test::account_password));
    EXPECT_FALSE(hub->login_with_social("not-a-provider-token"));
    EXPECT_EQ(printers->shown(), (Printed{{"social_login", "unknown error"}}));
    EXPECT_FALSE(hub->logged());
    EXPECT_FALSE(hub->token().has_value());
}

TEST_F(Accounts, GuardedOperationNeedsThePrinters)
{
    AuthorizationHub bare{IdentityTransport{session, IdentityEndpoints::under("http://127.0.0.1:9")}};
    EXPECT_THROW(bare.login(email, test::account_password), std::logic_error);
}

TEST_F(Accounts, ErrorRecordsOfTheLastRefusal)
{
    ASSERT_TRUE(hub->register_(email, test::account_password));
    EXPECT_FALSE(hub->register_(email, test::account_password));
    EXPECT_EQ(hub->errors(),
        (Json::array({{{"error", "EMAIL_EXISTS"},
            {"message", "The email address is already in use by another account"}}})));
}

// Every code of the error table, from the emulator where it produces the
// code and from the misbehaving stand-in where it cannot.
enum class Action { sign_in, sign_up, reset };

struct CodeCase {
    const char* name;
    const char* stand_in_code; // empty: the emulator answers
    Action action;
    const char* address; // nullptr: the test's account
    const char* password;
    Shown shown;
    friend void PrintTo(const CodeCase& code, std::ostream* out) { *out << code.name; }
};

class ErrorCodes : public Accounts, public testing::WithParamInterface<CodeCase> { };

TEST_P(ErrorCodes, ReachTheSelectedPrinter)
{
    const CodeCase& code = GetParam();
    verified_account(email);
    if (*code.stand_in_code != '\0') {
        use(IdentityTransport{session, IdentityEndpoints::under(faults + "/error/" + code.stand_in_code)});
    }
    const std::string address = code.address != nullptr ? code.address : email;
    bool completed = true;
    switch (code.action) {
    case Action::sign_in: completed = hub->login(address, code.password); break;
    case Action::sign_up: completed = hub->register_(address, code.password); break;
    case Action::reset: completed = hub->reset_password(address); break;
    }
    EXPECT_FALSE(completed);
    EXPECT_EQ(printers->shown(), Printed{code.shown});
}

INSTANTIATE_TEST_SUITE_P(TextTable, ErrorCodes,
    testing::Values(CodeCase{"EmailExists", "", Action::sign_up, nullptr, test::other_password,
                        {"signup", "The email address is already in use by another account"}},
        CodeCase{"WeakPassword", "", Action::sign_up, "new@example.com", "abc",
            {"signup", "The password must be 6 characters long or more"}},
        CodeCase{"InvalidEmail", "", Action::sign_in, "not-an-address", test::account_password,
            {"login", "The email address is badly formatted"}},
        CodeCase{"MissingPassword", "", Action::sign_in, nullptr, "", {"login", "Empty password"}},
        CodeCase{"EmailNotFound", "", Action::sign_in, "nobody@example.com", test::account_password,
            {"login", "There is no account corresponding to this email"}},
        CodeCase{"EmailNotFoundOnReset", "", Action::reset, "nobody@example.com", "",
            {"reset_pwd", "There is no account corresponding to this email"}},
        CodeCase{"InvalidPassword", "", Action::sign_in, nullptr, test::other_password,
            {"login", "Wrong password"}},
        CodeCase{"ApiKeyInvalid", "API_KEY_INVALID", Action::sign_in, nullptr, test::account_password,
            {"login", "Internal error, use proper key"}},
        CodeCase{"TooManyAttempts", "TOO_MANY_ATTEMPTS_TRY_LATER%20%3A%20Access%20disabled", Action::sign_in,
            nullptr, test::account_password,
            {"login", "Too many attempts, try again later or reset password"}},
        CodeCase{"UnknownCode", "USER_DISABLED", Action::reset, nullptr, "", {"reset_pwd", "unknown error"}}),
    [](const testing::TestParamInfo<CodeCase>& param_info) { return std::string(param_info.param.name); });

// With enumeration protection the service no longer tells a wrong password
// from an unknown address, and a reset for an unknown address seems to work.
struct PrivacyCase {
    const char* name;
    bool protection;
    Printed wrong_password;
    Printed unknown_address;
    bool reset_of_unknown_address;
    friend void PrintTo(const PrivacyCase& mode, std::ostream* out) { *out << mode.name; }
};

class EnumerationProtection : public Accounts, public testing::WithParamInterface<PrivacyCase> { };

TEST_P(EnumerationProtection, SignInAndResetCopeWithTheMode)
{
    verified_account(email);
    test::identity_emulator::set_enumeration_protection(GetParam().protection);

    EXPECT_FALSE(hub->login(email, test::other_password));
    EXPECT_EQ(printers->shown(), GetParam().wrong_password);

    test::RecordedPrinters fresh;
    fresh.install(*hub);
    EXPECT_FALSE(hub->login("nobody@example.com", test::account_password));
    EXPECT_EQ(hub->reset_password("nobody@example.com"), GetParam().reset_of_unknown_address);
    Printed expected = GetParam().unknown_address;
    if (!GetParam().reset_of_unknown_address) {
        expected.push_back({"reset_pwd", "There is no account corresponding to this email"});
    }
    EXPECT_EQ(fresh.shown(), expected);
}

INSTANTIATE_TEST_SUITE_P(BothModes, EnumerationProtection,
    testing::Values(PrivacyCase{"Off", false, {{"login", "Wrong password"}},
                        {{"login", "There is no account corresponding to this email"}}, false},
        PrivacyCase{"On", true, {{"login", "unknown error"}}, {{"login", "unknown error"}}, true}),
    [](const testing::TestParamInfo<PrivacyCase>& param_info) { return std::string(param_info.param.name); });

// Failures of the way to the service, as the sign-in page shows them.
struct TransportCase {
    const char* name;
    const char* base;
    std::chrono::milliseconds whole_request;
    const char* shown;
    friend void PrintTo(const TransportCase& failure, std::ostream* out) { *out << failure.name; }
};

class TransportFailures : public Accounts, public testing::WithParamInterface<TransportCase> { };

TEST_P(TransportFailures, ReachTheSignInPage)
{
    http::Timeouts timeouts;
    timeouts.whole_request = GetParam().whole_request;
    use(IdentityTransport{session, IdentityEndpoints::under(GetParam().base), timeouts});
    EXPECT_FALSE(hub->login(email, test::account_password));
    const Printed shown = printers->shown();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].printer, "login");
    EXPECT_EQ(shown[0].message.substr(0, std::string(GetParam().shown).size()), GetParam().shown);
    EXPECT_FALSE(hub->token().has_value());
}

INSTANTIATE_TEST_SUITE_P(Kinds, TransportFailures,
    testing::Values(
        TransportCase{"ConnectionRefused", "http://127.0.0.1:9", 30s, "Connection error occurred"},
        TransportCase{
            "TimedOut", "http://127.0.0.1:9098/slow", 300ms, "The request timed out. Check your connection"},
        TransportCase{"ReplyIsNotJson", "http://127.0.0.1:9098/text", 30s, "[json.exception.parse_error"},
        TransportCase{"ReplyNestedTooDeep", "http://127.0.0.1:9098/deep", 30s,
            "JSON text nested deeper than 64 levels"},
        TransportCase{
            "NumberOutOfRange", "http://127.0.0.1:9098/overflow", 30s, "[json.exception.out_of_range.406]"},
        TransportCase{
            "ReplyTooLarge", "http://127.0.0.1:9098/huge", 30s, "The reply is larger than the limit"},
        TransportCase{"Redirected", "http://127.0.0.1:9098/redirect", 30s,
            "The server redirected the request to another address, which is not followed"}),
    [](const testing::TestParamInfo<TransportCase>& param_info) {
        return std::string(param_info.param.name);
    });

} // namespace
} // namespace talvero::auth
