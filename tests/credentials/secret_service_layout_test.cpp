#include "layout_cases.h"

#include "keyring_lock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <memory>

namespace talvero::credentials::test {

// Test names carry the case's name, not its bytes.
void PrintTo(const LayoutCase& layout_case, std::ostream* out)
{
    *out << layout_case.name;
}

namespace {

// The session's Secret Service: the keyring rig gives each test process one
// of its own, with an unlocked, empty default collection.
class SecretServiceFixture final : public StoreFixture {
public:
    CredentialStore& store() override { return *store_; }

    void refuse() override { lock_every_collection(); }

private:
    std::unique_ptr<CredentialStore> store_ = make_system_credential_store();
};

class SecretServiceLayout : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(SecretServiceLayout, Holds)
{
    SecretServiceFixture fixture;
    EXPECT_THAT(run_layout_case(GetParam(), fixture), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SecretServiceLayout, ::testing::ValuesIn(layout_cases()),
    [](const ::testing::TestParamInfo<LayoutCase>& tested) { return tested.param.name; });

} // namespace
} // namespace talvero::credentials::test
