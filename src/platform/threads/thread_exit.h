#pragma once

namespace talvero::platform {

// Keeps OpenSSL's state until the process has ended. By default OpenSSL
// frees it in an exit handler, while threads of the libraries that use it
// (GStreamer's streaming threads, libnice's) may still run: such a thread
// that ends after the handler frees its per-thread state a second time.
// Called first thing in the process, before any library initialises OpenSSL.
void keep_openssl_until_exit() noexcept;

} // namespace talvero::platform
