/*
 * Locks the collections of the Secret Service through libsecret's blocking calls and turns a
 * GError into an exception.
 */
#include "keyring_lock.h"

#include "platform/credentials/glib_handles.h"

#include <libsecret/secret.h>

#include <stdexcept>
#include <string>

namespace talvero::credentials::test {
namespace {

[[noreturn]] void throw_error(const char* doing, GError* error)
{
    // The message is copied first because g_clear_error() frees it.
    const std::string message = error != nullptr ? error->message : "no reason given";
    g_clear_error(&error);
    throw std::runtime_error(std::string(doing) + " failed: " + message);
}

} // namespace

void lock_every_collection()
{
    GError* error = nullptr;
    // Without the load flag the service would have no collection list to hand out below.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    if (service == nullptr) {
        throw_error("connecting to the Secret Service", error);
    }
    const GObjectOf<SecretService> owned(service);
    const ObjectList collections(secret_service_get_collections(service));
    // The call returns how many objects it locked, so zero is not a failure.
    if (secret_service_lock_sync(service, collections.get(), nullptr, nullptr, &error) < 0
        || error != nullptr) {
        throw_error("locking the collections", error);
    }
}

} // namespace talvero::credentials::test
