#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace talvero::credentials {

using Blob = std::vector<std::uint8_t>;

// What a generic credential holds besides its target name.
struct GenericCredential {
    std::u16string user_name;
    Blob blob;

    bool operator==(const GenericCredential&) const = default;
};

// A credential store refused or failed an operation. The text never holds a
// credential's blob.
class CredentialStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The operating system's store of generic credentials, one per target name.
// Every operation throws CredentialStoreError when the store fails.
class CredentialStore {
public:
    CredentialStore() = default;
    virtual ~CredentialStore() = default;
    CredentialStore(const CredentialStore&) = delete;
    CredentialStore& operator=(const CredentialStore&) = delete;
    CredentialStore(CredentialStore&&) = delete;
    CredentialStore& operator=(CredentialStore&&) = delete;

    // The credential under `target`, or nothing when there is none.
    [[nodiscard]] virtual std::optional<GenericCredential> read(std::u16string_view target) const = 0;
    // Puts `credential` under `target`, in place of what was there.
    virtual void write(std::u16string_view target, const GenericCredential& credential) = 0;
    // Removes the credential under `target`; a target without one is no failure.
    virtual void remove(std::u16string_view target) = 0;
};

// The store of the platform the program runs on: Credential Manager on
// Windows, the Secret Service on Linux.
[[nodiscard]] std::unique_ptr<CredentialStore> make_system_credential_store();

} // namespace talvero::credentials
