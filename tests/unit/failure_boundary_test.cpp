#include "common/failure_boundary.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using talvero::at_failure_boundary;

struct NotAnException {
    int code;
};

struct BoundaryCase {
    std::string name;
    void (*fail)();
    std::string written;
};

class FailureBoundary : public testing::TestWithParam<BoundaryCase> { };

TEST_P(FailureBoundary, WritesTheFailureAndReturnsTheFallback)
{
    testing::internal::CaptureStderr();
    const int result = at_failure_boundary("The frame handler", -1, [] {
        GetParam().fail();
        return 1;
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), GetParam().written);
    EXPECT_EQ(result, -1);
}

INSTANTIATE_TEST_SUITE_P(Failures, FailureBoundary,
    testing::Values(BoundaryCase{"StandardException", [] { throw std::runtime_error("device busy"); },
                        "The frame handler failed: device busy\n"},
        BoundaryCase{"AnythingElse", [] { throw NotAnException{7}; },
            "The frame handler failed with an unknown error\n"}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(FailureBoundary, PassesTheResultAndWritesNothingWhenTheBodySucceeds)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(at_failure_boundary("The frame handler", -1, [] { return 5; }), 5);
    bool ran = false;
    at_failure_boundary("The end handler", [&ran] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(FailureBoundary, AVoidBodyThatFailsIsWritten)
{
    testing::internal::CaptureStderr();
    at_failure_boundary("The end handler", [] { throw std::runtime_error("gone"); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "The end handler failed: gone\n");
}

} // namespace
