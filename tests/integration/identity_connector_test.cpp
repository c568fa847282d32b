#include "auth/identity_connector.h"
#include "auth/token_auth.h"
#include "auth_support/stand_ins.h"
#include "auth_support/test_secrets.h"
#include "common/exceptions.h"
#include "platform/http/session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace talvero::auth::identity_connector {
namespace {

using namespace std::chrono_literals;

const std::string faults = "http://127.0.0.1:9098";
const Json config{
    {"apiKey", "AIzaTest_Key-0123456789abcdefghijklmnop"}, {"databaseURL", "http://127.0.0.1:9000"}};
const std::string api_key = config["apiKey"];

class IdentityConnector : public testing::Test {
protected:
    Firebase connector_at(const std::string& base) const
    {
        return initialize(config, IdentityTransport{session, IdentityEndpoints::under(base)});
    }
    Firebase emulator() const { return initialize(config, IdentityTransport{session}); }

    mutable http::Session session;
};

struct WireCase {
    const char* name;
    std::function<Json(const Auth&)> call;
    const char* path;
    const char* body;
    friend void PrintTo(const WireCase& wire, std::ostream* out) { *out << wire.name; }
};

class IdentityWireForm : public IdentityConnector, public testing::WithParamInterface<WireCase> { };

TEST_P(IdentityWireForm, PostsTheJsonBodyWithTheKeyAndContentType)
{
    const Json echo = GetParam().call(connector_at(faults + "/echo").auth());
    EXPECT_EQ(echo["method"], "POST");
    EXPECT_EQ(echo["path"], GetParam().path);
    EXPECT_EQ(echo["rawQuery"], "?key=" + api_key);
    EXPECT_EQ(echo["headers"]["content-type"], "application/json; charset=UTF-8");
    EXPECT_EQ(echo["body"], GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, IdentityWireForm,
    testing::Values(WireCase{"PasswordSignIn",
                        [](const Auth& auth) { return auth.sign_in_with_email_and_password("a@b.co", "pw"); },
                        "/identitytoolkit/v3/relyingparty/verifyPassword",
                        R"({"email": "a@b.co", "password": "pw", "returnSecureToken": true})"},
        WireCase{"SignUp",
            [](const Auth& auth) { return auth.create_user_with_email_and_password("a@b.co", "pw"); },
            "/identitytoolkit/v3/relyingparty/signupNewUser",
            R"({"email": "a@b.co", "password": "pw", "returnSecureToken": true})"},
        WireCase{"AccountInfo", [](const Auth& auth) { return auth.get_account_info("T1"); },
            "/identitytoolkit/v3/relyingparty/getAccountInfo", R"({"idToken": "T1"})"},
        WireCase{"VerificationEmail", [](const Auth& auth) { return auth.send_email_verification("T1"); },
            "/identitytoolkit/v3/relyingparty/getOobConfirmationCode",
            R"({"requestType": "VERIFY_EMAIL", "idToken": "T1"})"},
        WireCase{"PasswordResetEmailCarriesNoToken",
            [](const Auth& auth) { return auth.send_password_reset_email("a@b.co"); },
            "/identitytoolkit/v3/relyingparty/getOobConfirmationCode",
            R"({"requestType": "PASSWORD_RESET", "email": "a@b.co"})"},
        WireCase{"SocialSignUpPostBodyIsNotEncoded",
            [](const Auth& auth) {
                return auth.social_signup("a+b/c=d&e", "google.com", "http://localhost");
            },
            "/identitytoolkit/v3/relyingparty/verifyAssertion",
            R"({"postBody": "access_token=a+b/c=d&e&providerId=google.com", "requestUri": "http://localhost", )"
            R"("returnSecureToken": true, "returnIdpCredential": true})"},
        WireCase{"CustomTokenSignIn", [](const Auth& auth) { return auth.sign_in_with_custom_token("C1"); },
            "/identitytoolkit/v3/relyingparty/verifyCustomToken",
            R"({"returnSecureToken": true, "token": "C1"})"},
        WireCase{"ResetCodeCheck",
            [](const Auth& auth) { return auth.verify_password_reset_code("R1", "pw2"); },
            "/identitytoolkit/v3/relyingparty/resetPassword", R"({"oobCode": "R1", "newPassword": "pw2"})"},
        WireCase{"PasswordChangeSendsTheFlagAsText",
            [](const Auth& auth) { return auth.change_password("T1", "pw2"); }, "/v1/accounts:update",
            R"({"idToken": "T1", "password": "pw2", "returnSecureToken": "false"})"},
        WireCase{"PasswordChangeAskingForAToken",
            [](const Auth& auth) { return auth.change_password("T1", "pw2", ReturnSecureToken::yes); },
            "/v1/accounts:update", R"({"idToken": "T1", "password": "pw2", "returnSecureToken": "true"})"}),
    [](const testing::TestParamInfo<WireCase>& param_info) { return std::string(param_info.param.name); });

class IdentityConnectorAgainstEmulator : public IdentityConnector {
protected:
    void SetUp() override { test::identity_emulator::reset(); }
};

TEST_F(IdentityConnectorAgainstEmulator, RefusedSignInCarriesTheReplyBodyAndNoKeyInItsText)
{
    const Auth auth = emulator().auth();
    auth.create_user_with_email_and_password("refused@example.com", test::account_password);
    try {
        auth.sign_in_with_email_and_password("refused@example.com", test::other_password);
        FAIL() << "the sign-in was not refused";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.status(), 400);
        EXPECT_STREQ(error.what(),
            "400 Client Error: Bad Request for url: "
            "http://127.0.0.1:9099/www.googleapis.com/identitytoolkit/v3/relyingparty/verifyPassword");
        ASSERT_TRUE(error.body().has_value());
        EXPECT_EQ(parse_json(*error.body())["error"]["message"], "INVALID_PASSWORD");
    }
}

TEST_F(IdentityConnectorAgainstEmulator, RefreshGivesExactlyTheThreeKeys)
{
    const Auth auth = emulator().auth();
    const Json signed_up
        = auth.create_user_with_email_and_password("refresh@example.com", test::account_password);
    const Json renewed = auth.refresh(signed_up["refreshToken"]);
    ASSERT_EQ(renewed.size(), 3U);
    auto key = renewed.items().begin();
    EXPECT_EQ(key.key(), "userId");
    EXPECT_EQ((++key).key(), "idToken");
    EXPECT_EQ((++key).key(), "refreshToken");
    EXPECT_EQ(renewed["userId"], signed_up["localId"]);
    EXPECT_FALSE(renewed["idToken"].get<std::string>().empty());
}

TEST_F(IdentityConnector, RefreshReplyWithoutAKeyFails)
{
    EXPECT_THROW((void)connector_at(faults + "/echo").auth().refresh("R1"), LookupError);
}

TEST_F(IdentityConnector, ReplyThatIsNotJsonFails)
{
    EXPECT_THROW((void)connector_at(faults + "/text").auth().get_account_info("T1"), InvalidValueError);
}

// Replies that would overflow the stack when copied, or hold a number no
// floating-point type can, fail before any of them is read.
TEST_F(IdentityConnector, HostileRepliesAreInvalidValues)
{
    for (const char* behaviour : {"/deep", "/overflow"}) {
        const Auth auth = connector_at(faults + behaviour).auth();
        EXPECT_THROW((void)auth.sign_in_with_email_and_password("a@b.co", "pw"), InvalidValueError)
            << behaviour;
        EXPECT_THROW((void)auth.refresh("R1"), InvalidValueError) << behaviour;
    }
}

TEST_F(IdentityConnector, UnansweredReplyTimesOut)
{
    http::Timeouts short_wait;
    short_wait.whole_request = 300ms;
    const Firebase connector = initialize(
        config, IdentityTransport{session, IdentityEndpoints::under(faults + "/slow"), short_wait});
    EXPECT_THROW((void)connector.auth().get_account_info("T1"), TimeoutError);
}

TEST_F(IdentityConnector, RefusedConnectionFails)
{
    EXPECT_THROW((void)connector_at("http://127.0.0.1:9").auth().get_account_info("T1"), ConnectionError);
}

TEST_F(IdentityConnector, ConfigurationWithoutApiKeyFails)
{
    EXPECT_THROW((void)initialize(Json{{"databaseURL", "http://127.0.0.1:9000"}}, IdentityTransport{session}),
        LookupError);
}

TEST_F(IdentityConnector, CustomTokenNeedsCredentials)
{
    EXPECT_FALSE(emulator().credentials().has_value());
    EXPECT_THROW((void)emulator().auth().create_custom_token("uid-1"), FirebaseException);
}

TEST_F(IdentityConnector, TokenAuthCarriesTheBearerTokenToTheServer)
{
    http::RequestOptions options;
    options.auth = TokenAuth("id-token-7");
    const Json echo = parse_json(session.get(faults + "/echo/service_settings", options).body);
    EXPECT_EQ(echo["headers"]["authorization"], "Bearer id-token-7");
}

TEST_F(IdentityConnector, DatabaseReadIsTheRestFormOfThePath)
{
    const Json faults_config{{"apiKey", api_key}, {"databaseURL", faults + "/echo/"}};
    const Firebase connector = initialize(faults_config, IdentityTransport{session});
    const DatabaseValue read = connector.database().child("users").child("a/b c").get("T1");
    ASSERT_TRUE(read.val().has_value());
    EXPECT_EQ((*read.val())["method"], "GET");
    EXPECT_EQ((*read.val())["path"], "/users/a%2Fb%20c.json");
    EXPECT_EQ((*read.val())["rawQuery"], "?auth=T1");
}

class DatabaseReaderAgainstStandIn : public IdentityConnectorAgainstEmulator {
protected:
    void SetUp() override
    {
        IdentityConnectorAgainstEmulator::SetUp();
        test::database_stand_in::remove_records();
        account
            = emulator().auth().create_user_with_email_and_password("db@example.com", test::account_password);
    }
    [[nodiscard]] DatabaseReader record_of(const Json& user) const
    {
        return emulator().database().child("users").child(user["localId"]);
    }
    Json account;
};

TEST_F(DatabaseReaderAgainstStandIn, NothingStoredGivesNoValue)
{
    EXPECT_FALSE(record_of(account).get(account["idToken"]).val().has_value());
}

TEST_F(DatabaseReaderAgainstStandIn, StoredRecordIsGiven)
{
    test::database_stand_in::store_user_record(account["localId"], R"({"plan": "free"})");
    const DatabaseValue read = record_of(account).get(account["idToken"]);
    ASSERT_TRUE(read.val().has_value());
    EXPECT_EQ(*read.val(), (Json{{"plan", "free"}}));
}

TEST_F(DatabaseReaderAgainstStandIn, AnotherAccountsTokenIsRefused)
{
    const Json other
        = emulator().auth().create_user_with_email_and_password("other@example.com", test::other_password);
    test::database_stand_in::store_user_record(account["localId"], R"({"plan": "free"})");
    try {
        (void)record_of(account).get(other["idToken"]);
        FAIL() << "another account read the record";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.status(), 401);
    }
}

} // namespace
} // namespace talvero::auth::identity_connector
