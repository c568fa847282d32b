#pragma once

#include "common/c_handle.h"

#include <openssl/bio.h>
#include <openssl/evp.h>

namespace talvero::auth {

// Owning handles for OpenSSL's C objects.
using BioHandle = CHandle<BIO, &BIO_free>;
using KeyHandle = CHandle<EVP_PKEY, &EVP_PKEY_free>;
using DigestContextHandle = CHandle<EVP_MD_CTX, &EVP_MD_CTX_free>;

} // namespace talvero::auth
