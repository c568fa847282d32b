#include "platform/threads/thread_exit.h"

#include <openssl/crypto.h>

namespace talvero::platform {

void keep_openssl_until_exit() noexcept
{
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

} // namespace talvero::platform
