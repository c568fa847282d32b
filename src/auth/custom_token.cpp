#include "auth/custom_token.h"

#include "auth/openssl_handles.h"
#include "common/base64url.h"
#include "common/exceptions.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace talvero::auth::identity_connector {

namespace {

std::string rs256_signature(const std::string& private_key_pem, const std::string& signing_input)
{
    const BioHandle bio(BIO_new_mem_buf(private_key_pem.data(), static_cast<int>(private_key_pem.size())));
    const KeyHandle key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) {
        throw InvalidValueError("The service account's private key is not an RSA key");
    }
    const DigestContextHandle context(EVP_MD_CTX_new());
    std::size_t length = 0;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1
        || EVP_DigestSign(context.get(), nullptr, &length,
               reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size())
            != 1) {
        throw InvalidValueError("The custom token could not be signed");
    }
    std::string signature(length, '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
            reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size())
        != 1) {
        throw InvalidValueError("The custom token could not be signed");
    }
    signature.resize(length);
    return signature;
}

} // namespace

std::string sign_custom_token(const ServiceAccountCredentials& credentials, const std::string& uid,
    const std::optional<Json>& additional_claims, std::chrono::system_clock::time_point now)
{
    const auto issued_at = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    Json payload{{"iss", credentials.client_email}, {"sub", credentials.client_email},
        {"aud", custom_token_audience}, {"uid", uid}, {"iat", issued_at},
        {"exp", issued_at + std::chrono::seconds(std::chrono::hours(1)).count()}};
    if (additional_claims) {
        payload["claims"] = *additional_claims;
    }
    const std::string signing_input = to_base64url(to_wire_json(Json{{"alg", "RS256"}, {"typ", "JWT"}})) + '.'
        + to_base64url(to_wire_json(payload));
    return signing_input + '.' + to_base64url(rs256_signature(credentials.private_key_pem, signing_input));
}

} // namespace talvero::auth::identity_connector
