// The layout cases on Credential Manager, run under wine. Free of Qt and
// GoogleTest: it prints one line per case and closes with the counts.

#include "layout_cases.h"
#include "platform/credentials/credential_layout.h"

#include <windows.h>

#include <wincred.h>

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

// What the table cannot see through the store's interface: the fields that
// other readers of Credential Manager rely on.
std::vector<std::string> check_entry_fields()
{
    CredentialManagerFixture fixture;
    CredentialLayout layout(fixture.store(), {});
    layout.set(u"system", u"ann@example.com", u"pw");
    CREDENTIALW* raw = nullptr;
    if (!CredReadW(L"system", CRED_TYPE_GENERIC, 0, &raw)) {
        return {"CredReadW failed with Windows error " + std::to_string(GetLastError())};
    }
    std::vector<std::string> failures;
    if (raw->Type != CRED_TYPE_GENERIC) {
        failures.push_back("type " + std::to_string(raw->Type) + ", expected generic");
    }
    if (raw->Persist != CRED_PERSIST_ENTERPRISE) {
        failures.push_back("persistence " + std::to_string(raw->Persist) + ", expected enterprise");
    }
    if (raw->UserName == nullptr || std::wstring_view(raw->UserName) != L"ann@example.com") {
        failures.push_back("the user name is not the account");
    }
    if (raw->Comment == nullptr || *raw->Comment == L'\0') {
        failures.push_back("no comment names the component that stored the entry");
    }
    CredFree(raw);
    layout.remove(u"system", u"ann@example.com");
    return failures;
}

} // namespace
} // namespace talvero::credentials::test

int main()
{
    using namespace talvero::credentials::test;
    int passed = 0;
    int failed = 0;
    const auto report = [&](const std::string& name, const std::vector<std::string>& failures) {
        if (failures.empty()) {
            ++passed;
            std::printf("[       OK ] %s\n", name.c_str());
            return;
        }
        ++failed;
        std::printf("[  FAILED  ] %s\n", name.c_str());
        for (const auto& failure : failures) {
            std::printf("    %s\n", failure.c_str());
        }
    };
    for (const LayoutCase& layout_case : layout_cases()) {
        report(layout_case.name, run_on_credential_manager(layout_case));
    }
    try {
        report("an_entry_is_a_generic_enterprise_credential", check_entry_fields());
    } catch (const std::exception& error) {
        report("an_entry_is_a_generic_enterprise_credential", {std::string("stopped: ") + error.what()});
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
