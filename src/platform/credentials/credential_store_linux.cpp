/*
 * Keeps generic credentials as items of the Secret Service, reached through libsecret's blocking
 * calls. Lookups and removals match on the target attribute alone, whereas a stored item also
 * carries the user name, which a read takes back from the item's attributes. Texts cross this
 * boundary as UTF-8, and secrets as raw bytes. Each call reports through a GError, which check()
 * turns into a CredentialStoreError.
 */
#include "platform/credentials/credential_store.h"

#include "common/c_handle.h"
#include "platform/credentials/glib_handles.h"
#include "platform/credentials/utf_text.h"

#include <libsecret/secret.h>

#include <string>

namespace talvero::credentials {
namespace {

constexpr const char* target_attribute = "target";
constexpr const char* user_name_attribute = "user_name";

// A generic credential as a Secret Service item: the target and the user name
// as attributes, the blob as the secret.
const SecretSchema& generic_credential_schema()
{
    // Built once, on first use. The value-initialized struct leaves the remaining attribute slots
    // null, and a null name ends the list for libsecret.
    static const SecretSchema schema = [] {
        SecretSchema value{};
        value.name = "ai.talvero.GenericCredential";
        value.flags = SECRET_SCHEMA_NONE;
        value.attributes[0] = {target_attribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        value.attributes[1] = {user_name_attribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return value;
    }();
    return schema;
}

using SecretValueHandle = CHandle<SecretValue, &secret_value_unref>;
using Attributes = CHandle<GHashTable, &g_hash_table_unref>;

// The table borrows the texts; they must outlive it.
Attributes attributes(std::initializer_list<std::pair<const char*, const std::string*>> entries)
{
    // Hashes and compares keys by their characters, not by their addresses.
    Attributes table(g_hash_table_new(g_str_hash, g_str_equal));
    for (const auto& [name, value] : entries) {
        // GLib's table takes gpointer keys and values; made without destroy
        // functions, it neither writes nor frees them.
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): read-only texts, as said above
        g_hash_table_insert(table.get(), const_cast<char*>(name), const_cast<char*>(value->c_str()));
    }
    return table;
}

// Throws when the call that filled `error` failed.
void check(const char* operation, GError* raw)
{
    // The handle takes the error before the throw, so it is freed once its message has been copied
    // into the exception.
    const ErrorHandle error(raw);
    if (error) {
        throw CredentialStoreError(std::string("Secret Service ") + operation + " failed: " + error->message);
    }
}

class SecretServiceCredentialStore final : public CredentialStore {
public:
    [[nodiscard]] std::optional<GenericCredential> read(std::u16string_view target) const override
    {
        const std::string target_text = to_utf8(target);
        const auto query = attributes({{target_attribute, &target_text}});
        GError* error = nullptr;
        // The search may unlock the item and loads its secret. Without SECRET_SEARCH_ALL it yields
        // at most one item, so only the head of the list is read below.
        const ObjectList items(secret_password_searchv_sync(&generic_credential_schema(), query.get(),
            static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr,
            &error));
        // A failed search also gives a null list, so the error is checked before null is taken to
        // mean that there is no entry.
        check("search", error);
        if (!items) {
            return std::nullopt;
        }
        // Borrowed from the list, which must live until the secret and the attributes have been
        // read.
        auto* item = static_cast<SecretRetrievable*>(items->data);
        const SecretValueHandle secret(secret_retrievable_retrieve_secret_sync(item, nullptr, &error));
        check("retrieval", error);
        if (!secret) {
            throw CredentialStoreError("Secret Service retrieval failed: the item is locked");
        }
        // The bytes belong to the secret value; the Blob copies them before the handle releases
        // it.
        gsize length = 0;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(secret.get(), &length));
        return GenericCredential{user_name_of(item), Blob(bytes, bytes + length)};
    }

    // The Secret Service replaces only an item with the very same attributes,
    // so the entry of another user name under this target goes first.
    void write(std::u16string_view target, const GenericCredential& credential) override
    {
        // Saving bob over ann under "mail" would otherwise leave two items there, and a later read
        // by target could return either.
        remove(target);
        const std::string target_text = to_utf8(target);
        const std::string user_name = to_utf8(credential.user_name);
        const auto fields = attributes({{target_attribute, &target_text}, {user_name_attribute, &user_name}});
        // An empty vector may have a null data pointer, so an empty blob is passed as a valid
        // address with length zero.
        static const char empty = 0;
        const auto* bytes
            = credential.blob.empty() ? &empty : reinterpret_cast<const char*>(credential.blob.data());
        const SecretValueHandle secret(
            secret_value_new(bytes, static_cast<gssize>(credential.blob.size()), "application/octet-stream"));
        GError* error = nullptr;
        // The target also serves as the item's label.
        secret_password_storev_binary_sync(&generic_credential_schema(), fields.get(),
            SECRET_COLLECTION_DEFAULT, target_text.c_str(), secret.get(), nullptr, &error);
        check("store", error);
    }

    void remove(std::u16string_view target) override
    {
        const std::string target_text = to_utf8(target);
        const auto query = attributes({{target_attribute, &target_text}});
        GError* error = nullptr;
        // The result is ignored because it is also false when nothing matched; only an error
        // counts as a failure.
        secret_password_clearv_sync(&generic_credential_schema(), query.get(), nullptr, &error);
        check("removal", error);
    }

private:
    static std::u16string user_name_of(SecretRetrievable* item)
    {
        const Attributes fields(secret_retrievable_get_attributes(item));
        const auto* value = static_cast<const char*>(g_hash_table_lookup(fields.get(), user_name_attribute));
        // The looked-up text belongs to the table, so it is converted while the table is still
        // held. A missing name, or one that is not valid UTF-8, becomes an empty one.
        return value == nullptr ? std::u16string() : from_utf8(value).value_or(std::u16string());
    }
};

} // namespace

std::unique_ptr<CredentialStore> make_system_credential_store()
{
    return std::make_unique<SecretServiceCredentialStore>();
}

} // namespace talvero::credentials
