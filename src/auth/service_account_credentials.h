#pragma once

#include <string>

namespace talvero::auth::identity_connector {

// A service account's identity for signing custom sign-in tokens. The
// program never holds one; the field that would carry it stays empty.
struct ServiceAccountCredentials {
    std::string client_email;
    std::string private_key_pem; // PKCS#8 RSA private key
};

} // namespace talvero::auth::identity_connector
