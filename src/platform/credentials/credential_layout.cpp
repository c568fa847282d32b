/*
 * Maps a service and account to credential targets, so that a store with one entry per target can
 * hold several accounts of a service. Reads try the service's own target first and then the
 * account's displaced one, while a save copies the current holder aside before taking its place.
 */
#include "platform/credentials/credential_layout.h"

#include "platform/credentials/password_blob.h"
#include "platform/credentials/utf_text.h"

#include <utility>

namespace talvero::credentials {

// Account "ann" and service "mail" give "ann@mail".
std::u16string displaced_target(std::u16string_view account, std::u16string_view service)
{
    std::u16string target(account);
    target += u'@';
    target += service;
    return target;
}

CredentialLayout::CredentialLayout(CredentialStore& store, WarningSink warn)
    : store_(store)
    , warn_(std::move(warn))
{
}

std::optional<std::u16string> CredentialLayout::get(
    std::u16string_view service, std::u16string_view account) const
{
    if (const auto latest = store_.read(service); latest && latest->user_name == account) {
        return decode(service, *latest);
    }
    // A displaced entry is found by its target alone: its user name is not compared.
    const auto target = displaced_target(account, service);
    if (const auto displaced = store_.read(target)) {
        return decode(target, *displaced);
    }
    return std::nullopt;
}

void CredentialLayout::set(
    std::u16string_view service, std::u16string_view account, std::u16string_view password)
{
    // The old entry is copied aside before it is overwritten, so a failure of the first write
    // leaves it in place. Saving ann, bob and ann again leaves ann under "mail", bob under
    // "bob@mail" and ann's older password under "ann@mail", which get() passes over while "mail"
    // is hers.
    if (const auto latest = store_.read(service)) {
        store_.write(displaced_target(latest->user_name, service), *latest);
    }
    store_.write(service, GenericCredential{std::u16string(account), encode_password(password)});
}

void CredentialLayout::remove(std::u16string_view service, std::u16string_view account)
{
    bool removed = false;
    // An account can hold both targets at once, so the loop does not end at the first match.
    for (const std::u16string& target : {std::u16string(service), displaced_target(account, service)}) {
        if (const auto entry = store_.read(target); entry && entry->user_name == account) {
            store_.remove(target);
            removed = true;
        }
    }
    if (!removed) {
        throw CredentialStoreError(
            "no password of this account is stored for service \"" + to_utf8(service) + "\"");
    }
}

std::u16string CredentialLayout::decode(std::u16string_view target, const GenericCredential& credential) const
{
    auto password = decode_password(credential.blob);
    // The warning names the target and leaves out the password; without a sink the text is
    // returned silently.
    if (password.read_as_utf8 && warn_) {
        warn_("the password stored under \"" + to_utf8(target) + "\" is not UTF-16; it was read as UTF-8");
    }
    return std::move(password.text);
}

} // namespace talvero::credentials
