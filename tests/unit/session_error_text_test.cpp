/*
 * Checks the text shown to the user when a session fails. _explain chooses it from a close code
 * and a reason; session_error_text chooses it from a caught exception, by the exception's kind.
 * Both are run through tables of cases, and in both a non-empty reason or message usually wins
 * over the general text.
 */
#include "client/session_error_text.h"
#include "common/exceptions.h"

#include <gtest/gtest.h>

#include <optional>

namespace talvero {
namespace {

struct ExplainCase {
    const char* name;
    int code;
    // None and an empty string are different inputs, but neither counts as a reason: the text then
    // depends on the code alone.
    std::optional<std::string> reason;
    const char* text;

    friend void PrintTo(const ExplainCase& c, std::ostream* out) { *out << c.name; }
};

class Explain : public testing::TestWithParam<ExplainCase> { };

TEST_P(Explain, GivesTheTextForCodeAndReason)
{
    EXPECT_EQ(_explain(GetParam().code, GetParam().reason), GetParam().text);
}

// The reason is looked at first: 1013 with "Queue full" gives "Queue full", and 1013 without a
// reason gives the text for that code. Codes without a text of their own, such as 1006 or 1000,
// fall to the general one.
INSTANTIATE_TEST_SUITE_P(Codes, Explain,
    testing::Values(ExplainCase{"too_many", 1013, std::nullopt, "Too many user connections"},
        ExplainCase{"reason_wins", 1013, "Queue full", "Queue full"},
        ExplainCase{"unsupported_empty_reason", 1003, "", "Unsupported Data"},
        ExplainCase{"abnormal", 1006, "", "Service or network problem"},
        ExplainCase{"refused", -1, std::nullopt, "Service or network problem"},
        ExplainCase{"normal", 1000, std::nullopt, "Service or network problem"},
        ExplainCase{"other_with_reason", -3, "Connection failed", "Connection failed"},
        ExplainCase{"own_code", 4000, "Voice not available", "Voice not available"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(Explain, KeepsNoReasonBetweenCalls)
{
    EXPECT_EQ(_explain(4001, "first"), "first");
    EXPECT_EQ(_explain(4001, "second"), "second");
    // After two calls with a reason, a call without one must not show "second".
    EXPECT_EQ(_explain(4001), "Service or network problem");
}

struct KindCase {
    const char* name;
    // Shares ownership of the exception, so copies of the case made by GoogleTest refer to the
    // same live object.
    std::exception_ptr failure;
    const char* text;

    friend void PrintTo(const KindCase& c, std::ostream* out) { *out << c.name; }
};

class SessionErrorText : public testing::TestWithParam<KindCase> { };

TEST_P(SessionErrorText, FollowsTheExactKindOfTheFailure)
{
    EXPECT_EQ(session_error_text(GetParam().failure), GetParam().text);
}

// A kind derived from a closed-with-error failure is not one.
class DerivedClosed : public WebSocketClosedError {
public:
    // Carries code 1013 on purpose: if derived kinds were matched too, the text would be "Too many
    // user connections" and not the exception's own message.
    DerivedClosed()
        : WebSocketClosedError(1013, "")
    {
    }
};

// A refused connection gives the general text although it has a message, while an invalid address
// shows its message. Other exceptions show what() unless it is empty, and a thrown int, which has
// no what(), gets the general text.
INSTANTIATE_TEST_SUITE_P(Kinds, SessionErrorText,
    testing::Values(KindCase{"closed_1013", std::make_exception_ptr(WebSocketClosedError(1013, "")),
                        "Too many user connections"},
        KindCase{"closed_1003", std::make_exception_ptr(WebSocketClosedError(1003, "")), "Unsupported Data"},
        KindCase{"closed_with_reason",
            std::make_exception_ptr(WebSocketClosedError(4000, "Voice not available")),
            "Voice not available"},
        KindCase{"refused", std::make_exception_ptr(ConnectionRefusedError("Connection refused")),
            "Service or network problem"},
        KindCase{"invalid_address", std::make_exception_ptr(InvalidAddressError("No host")), "No host"},
        KindCase{
            "other", std::make_exception_ptr(std::runtime_error("Connection failed")), "Connection failed"},
        KindCase{
            "other_empty", std::make_exception_ptr(std::runtime_error("")), "Service or network problem"},
        KindCase{"derived_from_closed", std::make_exception_ptr(DerivedClosed()),
            "The signalling connection was closed with code 1013"},
        KindCase{"not_an_exception", std::make_exception_ptr(42), "Service or network problem"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

} // namespace
} // namespace talvero
