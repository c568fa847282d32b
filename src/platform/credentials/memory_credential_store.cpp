/*
 * Implements the store on an ordered map from target to credential. Each operation first passes
 * check_access(), so a refusing store throws before it reads or changes an entry, and its contents
 * are still there once it stops refusing.
 */
#include "platform/credentials/memory_credential_store.h"

namespace talvero::credentials {

std::optional<GenericCredential> MemoryCredentialStore::read(std::u16string_view target) const
{
    check_access();
    // The map's transparent comparison finds a string view without building a string.
    if (const auto found = entries_.find(target); found != entries_.end()) {
        return found->second;
    }
    return std::nullopt;
}

void MemoryCredentialStore::write(std::u16string_view target, const GenericCredential& credential)
{
    check_access();
    entries_.insert_or_assign(std::u16string(target), credential);
}

void MemoryCredentialStore::remove(std::u16string_view target)
{
    check_access();
    if (const auto found = entries_.find(target); found != entries_.end()) {
        entries_.erase(found);
    }
}

void MemoryCredentialStore::check_access() const
{
    if (refusing_) {
        throw CredentialStoreError("the credential store refused access");
    }
}

} // namespace talvero::credentials
