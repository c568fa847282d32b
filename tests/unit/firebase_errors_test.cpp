#include "auth/firebase_errors.h"
#include "common/exceptions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace talvero {
namespace {

HttpError error_reply(std::optional<std::string> body)
{
    return {400, "400 Client Error: Bad Request for url: https://identity/x", std::move(body)};
}

struct CodeCase {
    const char* code;
    const char* text;

    friend void PrintTo(const CodeCase& c, std::ostream* out) { *out << c.code; }
};

class CodeText : public testing::TestWithParam<CodeCase> { };

TEST_P(CodeText, MessageOfTheReplyShowsTheCodesText)
{
    const std::string body
        = std::string(R"({"error": {"code": 400, "message": ")") + GetParam().code + R"("}})";
    EXPECT_EQ(FirebaseErrors(error_reply(body)).get_message(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(EveryCode, CodeText,
    testing::Values(CodeCase{"API_KEY_INVALID", "Internal error, use proper key"},
        CodeCase{"INVALID_EMAIL", "The email address is badly formatted"},
        CodeCase{"MISSING_PASSWORD", "Empty password"},
        CodeCase{"EMAIL_NOT_FOUND", "There is no account corresponding to this email"},
        CodeCase{"EMAIL_EXISTS", "The email address is already in use by another account"},
        CodeCase{"INVALID_PASSWORD", "Wrong password"},
        CodeCase{"WEAK_PASSWORD", "The password must be 6 characters long or more"},
        CodeCase{"TOO_MANY_ATTEMPTS_TRY_LATER", "Too many attempts, try again later or reset password"},
        CodeCase{"INVALID_LOGIN_CREDENTIALS", "unknown error"}, CodeCase{"invalid_password", "unknown error"},
        CodeCase{"", "unknown error"}));

struct ParseCase {
    const char* name;
    const char* body;
    std::vector<std::string> reasons;

    friend void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }
};

class ParseRules : public testing::TestWithParam<ParseCase> { };

TEST_P(ParseRules, CodesOfTheReply)
{
    EXPECT_EQ(FirebaseErrors(error_reply(GetParam().body)).reasons(), GetParam().reasons);
}

INSTANTIATE_TEST_SUITE_P(Replies, ParseRules,
    testing::Values(ParseCase{"message", R"({"error": {"message": "EMAIL_EXISTS"}})", {"EMAIL_EXISTS"}},
        ParseCase{"weak_with_explanation",
            R"({"error": {"message": "WEAK_PASSWORD : Password should be at least 6 characters"}})",
            {"WEAK_PASSWORD"}},
        ParseCase{"too_many_with_suffix",
            R"({"error": {"message": "TOO_MANY_ATTEMPTS_TRY_LATER : Access disabled"}})",
            {"TOO_MANY_ATTEMPTS_TRY_LATER"}},
        ParseCase{"other_message_kept_whole", R"({"error": {"message": "INVALID_EMAIL : x"}})",
            {"INVALID_EMAIL : x"}},
        ParseCase{"details_take_precedence",
            R"({"error": {"message": "EMAIL_EXISTS", "details": [{"reason": "API_KEY_INVALID"}, {"reason": "OTHER"}]}})",
            {"API_KEY_INVALID", "OTHER"}},
        ParseCase{"empty_details", R"({"error": {"message": "EMAIL_EXISTS", "details": []}})", {}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(FirebaseErrors, GetListsEveryCodeWithItsText)
{
    const FirebaseErrors errors(
        error_reply(R"({"error": {"details": [{"reason": "API_KEY_INVALID"}, {"reason": "SOMETHING"}]}})"));
    EXPECT_EQ(errors.get_message(), "Internal error, use proper key");
    EXPECT_EQ(errors.get(),
        Json::parse(R"([{"error": "API_KEY_INVALID", "message": "Internal error, use proper key"},
                                            {"error": "SOMETHING", "message": "unknown error"}])"));
}

TEST(FirebaseErrors, EmptyDetailsGiveATableWithoutAMessage)
{
    const FirebaseErrors errors(error_reply(R"({"error": {"details": []}})"));
    EXPECT_THROW((void)errors.get_message(), LookupError);
}

TEST(FirebaseErrors, UnreadableRepliesFail)
{
    EXPECT_THROW(FirebaseErrors(error_reply(std::nullopt)), LookupError);
    EXPECT_THROW(FirebaseErrors(error_reply("<html>Bad gateway</html>")), InvalidValueError);
    EXPECT_THROW(FirebaseErrors(error_reply(R"({"message": "EMAIL_EXISTS"})")), LookupError);
    EXPECT_THROW(FirebaseErrors(error_reply(R"({"error": {"code": 400}})")), LookupError);
    EXPECT_THROW(FirebaseErrors(error_reply(R"({"error": {"details": [{"domain": "x"}]}})")), LookupError);
}

} // namespace
} // namespace talvero
