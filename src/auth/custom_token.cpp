#include "auth/custom_token.h"

#include "common/base64url.h"
#include "common/exceptions.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace talvero::auth::identity_connector {

namespace {

struct BioDeleter {
    void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct DigestDeleter {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};

std::string rs256_signature(const std::string& private_key_pem, const std::string& signing_input)
{
    const std::unique_ptr<BIO, BioDeleter> bio(
        BIO_new_mem_buf(private_key_pem.data(), static_cast<int>(private_key_pem.size())));
    const std::unique_ptr<EVP_PKEY, KeyDeleter> key(
        bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) {
        throw InvalidValueError("The service account's private key is not an RSA key");
    }
    const std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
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
        {"aud", custom_token_audience}, {"uid", uid}, {"iat", issued_at}, {"exp", issued_at + 60 * 60}};
    if (additional_claims) {
        payload["claims"] = *additional_claims;
    }
    const std::string signing_input = to_base64url(to_wire_json(Json{{"alg", "RS256"}, {"typ", "JWT"}})) + '.'
        + to_base64url(to_wire_json(payload));
    return signing_input + '.' + to_base64url(rs256_signature(credentials.private_key_pem, signing_input));
}

} // namespace talvero::auth::identity_connector
