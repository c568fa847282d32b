#include "auth/firebase_errors.h"
#include "common/falseonfail.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace talvero {
namespace {

struct Page {
    std::optional<FirebaseErrors> errors;
    std::vector<std::string> shown;
    ErrorPrinter _show_error_info = [this](const std::string& message) { shown.push_back(message); };
};

class Guard : public testing::Test {
protected:
    template <class Failure> bool run_failing(Failure failure)
    {
        return falseonfail(page, [&] { throw failure; });
    }

    Page page;
};

TEST_F(Guard, CompletedOperationGivesTrueWhateverItReturns)
{
    page.errors = FirebaseErrors(HttpError(400, "x", R"({"error": {"message": "EMAIL_EXISTS"}})"));
    EXPECT_TRUE(falseonfail(page, [] { return false; }));
    EXPECT_TRUE(page.shown.empty());
    EXPECT_FALSE(page.errors.has_value());
}

TEST_F(Guard, IdentityErrorReplyShowsTheFirstCodesTextAndKeepsTheTable)
{
    EXPECT_FALSE(
        run_failing(HttpError(400, "400 Client Error", R"({"error": {"message": "INVALID_PASSWORD"}})")));
    EXPECT_EQ(page.shown, std::vector<std::string>{"Wrong password"});
    ASSERT_TRUE(page.errors.has_value());
    EXPECT_EQ(page.errors->reasons(), std::vector<std::string>{"INVALID_PASSWORD"});
}

struct FailureCase {
    const char* name;
    std::function<void()> fail;
    const char* shown;

    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class GuardedFailure : public testing::TestWithParam<FailureCase> { };

TEST_P(GuardedFailure, BecomesOneTextAndFalse)
{
    Page page;
    EXPECT_FALSE(falseonfail(page, GetParam().fail));
    EXPECT_EQ(page.shown, std::vector<std::string>{GetParam().shown});
    EXPECT_FALSE(page.errors.has_value());
}

INSTANTIATE_TEST_SUITE_P(Kinds, GuardedFailure,
    testing::Values(
        FailureCase{"firebase_exception", [] { throw FirebaseException("Please verify your email"); },
            "Please verify your email"},
        FailureCase{"connection", [] { throw ConnectionError("refused"); }, "Connection error occurred"},
        FailureCase{"timeout", [] { throw TimeoutError("read timed out"); },
            "The request timed out. Check your connection"},
        FailureCase{"invalid_value", [] { throw InvalidValueError("[json.exception.parse_error.101] x"); },
            "[json.exception.parse_error.101] x"},
        // Its text quotes what was read; the program's own texts keep their markup.
        FailureCase{"invalid_value_quoting_markup",
            [] { throw InvalidValueError(R"(unexpected '<img src="http://127.0.0.1/x.png">' & more)"); },
            "unexpected '&lt;img src=&quot;http://127.0.0.1/x.png&quot;&gt;' &amp; more"},
        FailureCase{"own_text_with_markup", [] { throw FirebaseException("Verify <b>now</b>"); },
            "Verify <b>now</b>"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(Guard, OtherFailuresPassThroughUnchanged)
{
    EXPECT_THROW(run_failing(LookupError("idToken")), LookupError);
    EXPECT_THROW(run_failing(std::runtime_error("boom")), std::runtime_error);
    EXPECT_TRUE(page.shown.empty());
}

TEST_F(Guard, UnreadableErrorReplyPassesThroughInsteadOfTheHttpError)
{
    EXPECT_THROW(run_failing(HttpError(500, "500 Server Error", std::nullopt)), LookupError);
    EXPECT_THROW(run_failing(HttpError(502, "502 Server Error", "<html>")), InvalidValueError);
    EXPECT_TRUE(page.shown.empty());
    EXPECT_FALSE(page.errors.has_value());
}

TEST_F(Guard, EmptyDetailsKeepTheTableAndPassTheFailureOn)
{
    EXPECT_THROW(run_failing(HttpError(400, "x", R"({"error": {"details": []}})")), LookupError);
    ASSERT_TRUE(page.errors.has_value());
    EXPECT_TRUE(page.errors->reasons().empty());
    EXPECT_TRUE(page.shown.empty());
}

TEST_F(Guard, PrinterFailureReachesTheCaller)
{
    page._show_error_info = [](const std::string&) { throw std::logic_error("printer broke"); };
    EXPECT_THROW(run_failing(ConnectionError("refused")), std::logic_error);
}

} // namespace
} // namespace talvero
