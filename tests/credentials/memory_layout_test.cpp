/*
 * Runs each case of the shared layout table against the in-memory store, as a GoogleTest test of
 * its own. Every test builds a fresh fixture, so neither entries nor a refusal left by one case
 * can reach the next, and it passes when run_layout_case returns no failure descriptions.
 */
#include "layout_cases.h"

#include "platform/credentials/memory_credential_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace talvero::credentials::test {

// Test names carry the case's name, not its bytes.
void PrintTo(const LayoutCase& layout_case, std::ostream* out)
{
    *out << layout_case.name;
}

namespace {

class MemoryStoreFixture final : public StoreFixture {
public:
    CredentialStore& store() override { return store_; }
    void refuse() override { store_.set_refusing(true); }

private:
    MemoryCredentialStore store_;
};

class MemoryStoreLayout : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(MemoryStoreLayout, Holds)
{
    MemoryStoreFixture fixture;
    EXPECT_THAT(run_layout_case(GetParam(), fixture), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryStoreLayout, ::testing::ValuesIn(layout_cases()),
    [](const ::testing::TestParamInfo<LayoutCase>& tested) { return tested.param.name; });

} // namespace
} // namespace talvero::credentials::test
