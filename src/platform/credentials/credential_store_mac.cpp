#include "platform/credentials/credential_store.h"

namespace talvero::credentials {
namespace {

// No system store is wired up on macOS: every operation refuses, so that a
// password is simply not remembered there.
class UnavailableCredentialStore final : public CredentialStore {
public:
    [[nodiscard]] std::optional<GenericCredential> read(std::u16string_view) const override { refuse(); }
    void write(std::u16string_view, const GenericCredential&) override { refuse(); }
    void remove(std::u16string_view) override { refuse(); }

private:
    [[noreturn]] static void refuse()
    {
        throw CredentialStoreError("no credential store is available on this system");
    }
};

} // namespace

std::unique_ptr<CredentialStore> make_system_credential_store()
{
    return std::make_unique<UnavailableCredentialStore>();
}

} // namespace talvero::credentials
