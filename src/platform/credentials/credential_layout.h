#pragma once

#include "platform/credentials/credential_store.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace talvero::credentials {

// The passwords of accounts of one service, kept as generic credentials. The
// last account saved holds the target named after the service; an account
// that a later save displaced from there keeps its entry under the account,
// "@" and the service. The user name of an entry is its account and its blob
// the password (see password_blob.h). Entries written by earlier versions
// stay readable, so this layout never changes.
class CredentialLayout {
public:
    // Receives the text of a warning: a password that had to be read as UTF-8.
    using WarningSink = std::function<void(const std::string&)>;

    CredentialLayout(CredentialStore& store, WarningSink warn);

    // The password of `account`, or nothing when none is stored.
    [[nodiscard]] std::optional<std::u16string> get(
        std::u16string_view service, std::u16string_view account) const;
    // Stores the password of `account` under the service's own target, after
    // moving the entry that held it to its account's target.
    void set(std::u16string_view service, std::u16string_view account, std::u16string_view password);
    // Removes the entries of `account`; throws CredentialStoreError when it
    // had none.
    void remove(std::u16string_view service, std::u16string_view account);

private:
    [[nodiscard]] std::u16string decode(
        std::u16string_view target, const GenericCredential& credential) const;

    CredentialStore& store_;
    WarningSink warn_;
};

// The target of an entry that a later save displaced: the account, "@" and the service.
[[nodiscard]] std::u16string displaced_target(std::u16string_view account, std::u16string_view service);

} // namespace talvero::credentials
