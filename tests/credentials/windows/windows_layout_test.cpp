// The layout cases on Credential Manager, run under wine. Free of Qt and
// GoogleTest: it prints one line per case and closes with the counts.

#include "layout_cases.h"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace talvero::credentials::test {
namespace {

// Under wine, Credential Manager keeps its entries under this key of the
// user's registry. While nobody may open it, every Cred* call fails as it
// does for a session that has no credential store (no such logon session).
constexpr const wchar_t* wine_credential_key = L"Software\\Wine\\Credential Manager";

class CredentialManagerFixture final : public StoreFixture {
public:
    CredentialManagerFixture() = default;
    ~CredentialManagerFixture() override
    {
        if (key_ != nullptr) {
            RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, original_security_.data());
            RegCloseKey(key_);
        }
    }
    CredentialManagerFixture(const CredentialManagerFixture&) = delete;
    CredentialManagerFixture& operator=(const CredentialManagerFixture&) = delete;
    CredentialManagerFixture(CredentialManagerFixture&&) = delete;
    CredentialManagerFixture& operator=(CredentialManagerFixture&&) = delete;

    CredentialStore& store() override { return *store_; }

    // The handle keeps the right to restore the key's access list afterwards.
    void refuse() override
    {
        check(RegCreateKeyExW(HKEY_CURRENT_USER, wine_credential_key, 0, nullptr, 0, READ_CONTROL | WRITE_DAC,
                  nullptr, &key_, nullptr),
            "opening the credential key");
        DWORD size = 0;
        RegGetKeySecurity(key_, DACL_SECURITY_INFORMATION, nullptr, &size);
        original_security_.resize(size);
        check(RegGetKeySecurity(key_, DACL_SECURITY_INFORMATION, original_security_.data(), &size),
            "reading the key's access list");

        SECURITY_DESCRIPTOR nobody{};
        ACL empty{};
        InitializeSecurityDescriptor(&nobody, SECURITY_DESCRIPTOR_REVISION);
        InitializeAcl(&empty, sizeof empty, ACL_REVISION);
        SetSecurityDescriptorDacl(&nobody, TRUE, &empty, FALSE);
        check(RegSetKeySecurity(key_, DACL_SECURITY_INFORMATION, &nobody), "denying access to the key");
    }

private:
    static void check(LSTATUS status, const char* doing)
    {
        if (status != ERROR_SUCCESS) {
            throw std::runtime_error(
                std::string(doing) + " failed with Windows error " + std::to_string(status));
        }
    }

    std::unique_ptr<CredentialStore> store_ = make_system_credential_store();
    HKEY key_ = nullptr;
    std::vector<BYTE> original_security_;
};

std::vector<std::string> run_on_credential_manager(const LayoutCase& layout_case)
{
    try {
        CredentialManagerFixture fixture;
        return run_layout_case(layout_case, fixture);
    } catch (const std::exception& error) {
        return {std::string("stopped: ") + error.what()};
    }
}

} // namespace
} // namespace talvero::credentials::test

int main()
{
    using namespace talvero::credentials::test;
    int passed = 0;
    int failed = 0;
    for (const LayoutCase& layout_case : layout_cases()) {
        const auto failures = run_on_credential_manager(layout_case);
        if (failures.empty()) {
            ++passed;
            std::printf("[       OK ] %s\n", layout_case.name.c_str());
            continue;
        }
        ++failed;
        std::printf("[  FAILED  ] %s\n", layout_case.name.c_str());
        for (const auto& failure : failures) {
            std::printf("    %s\n", failure.c_str());
        }
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
