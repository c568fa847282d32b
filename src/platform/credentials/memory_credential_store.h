#pragma once

#include "platform/credentials/credential_store.h"

#include <map>

namespace talvero::credentials {

// Credentials kept in memory, for tests: a store that can be told to refuse
// every operation, as a locked or unreachable system store does.
class MemoryCredentialStore final : public CredentialStore {
public:
    [[nodiscard]] std::optional<GenericCredential> read(std::u16string_view target) const override;
    void write(std::u16string_view target, const GenericCredential& credential) override;
    void remove(std::u16string_view target) override;

    void set_refusing(bool refusing) noexcept { refusing_ = refusing; }

private:
    void check_access() const;

    std::map<std::u16string, GenericCredential, std::less<>> entries_;
    bool refusing_ = false;
};

} // namespace talvero::credentials
