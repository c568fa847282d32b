#include "keyring_lock.h"

#include <libsecret/secret.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace talvero::credentials::test {
namespace {

[[noreturn]] void throw_error(const char* doing, GError* error)
{
    const std::string message = error != nullptr ? error->message : "no reason given";
    g_clear_error(&error);
    throw std::runtime_error(std::string(doing) + " failed: " + message);
}

} // namespace

void lock_every_collection()
{
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    if (service == nullptr) {
        throw_error("connecting to the Secret Service", error);
    }
    const std::unique_ptr<SecretService, void (*)(SecretService*)> owned(
        service, [](SecretService* object) { g_object_unref(object); });
    const std::unique_ptr<GList, void (*)(GList*)> collections(
        secret_service_get_collections(service), [](GList* list) { g_list_free_full(list, g_object_unref); });
    if (secret_service_lock_sync(service, collections.get(), nullptr, nullptr, &error) < 0
        || error != nullptr) {
        throw_error("locking the collections", error);
    }
}

} // namespace talvero::credentials::test
