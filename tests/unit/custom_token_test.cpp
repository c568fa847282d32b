/*
 * Signs tokens with freshly generated RSA keys and takes them apart again without the signing
 * code: the text is split at its dots, header and claims are decoded and parsed, and the signature
 * is verified with OpenSSL directly. The key goes in as PEM text, the form in which
 * ServiceAccountCredentials carries it.
 */
#include "auth/custom_token.h"
#include "auth/openssl_handles.h"
#include "common/exceptions.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <QByteArray>

#include <gtest/gtest.h>

namespace talvero::auth::identity_connector {
namespace {

// Writes the key unencrypted into a memory BIO, with no cipher and no passphrase.
std::string private_pem(EVP_PKEY* key)
{
    const BioHandle bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // BIO_get_mem_data only lends a pointer into the BIO's buffer, so the string must copy the
    // bytes before the handle frees it.
    return {data, static_cast<std::size_t>(size)};
}

// Qt's decoder accepts the missing padding of token parts.
QByteArray from_base64url(const std::string& text)
{
    return QByteArray::fromBase64(QByteArray::fromStdString(text), QByteArray::Base64UrlEncoding);
}

// OpenSSL reports success as exactly 1 and failure as 0 or a negative number, so a plain truth
// test would take a negative error for a valid signature.
bool signature_holds(EVP_PKEY* key, const std::string& signed_text, const QByteArray& signature)
{
    const DigestContextHandle context(EVP_MD_CTX_new());
    return EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key) == 1
        && EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
               static_cast<std::size_t>(signature.size()),
               reinterpret_cast<const unsigned char*>(signed_text.data()), signed_text.size())
        == 1;
}

TEST(CustomToken, IsAnRs256TokenOfTheServiceAccountForOneHour)
{
    const KeyHandle key(EVP_RSA_gen(2048));
    ASSERT_TRUE(key);
    const ServiceAccountCredentials account{"signer@demo-talvero.example", private_pem(key.get())};
    // A fixed time makes iat and exp exact: 1,800,000,000 plus 3,600 seconds gives 1,800,003,600.
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));

    const std::string token = sign_custom_token(account, "uid-1", Json{{"premium", true}}, now);
    const auto first_dot = token.find('.');
    const auto second_dot = token.find('.', first_dot + 1);
    const Json header = parse_json(from_base64url(token.substr(0, first_dot)).toStdString());
    // The length leaves out both dots: with dots at 4 and 10 the claims are the 10 - 4 - 1 = 5
    // characters from position 5.
    const Json claims
        = parse_json(from_base64url(token.substr(first_dot + 1, second_dot - first_dot - 1)).toStdString());

    EXPECT_EQ(header, (Json{{"alg", "RS256"}, {"typ", "JWT"}}));
    EXPECT_EQ(claims["iss"], "signer@demo-talvero.example");
    EXPECT_EQ(claims["sub"], "signer@demo-talvero.example");
    EXPECT_EQ(claims["aud"], custom_token_audience);
    EXPECT_EQ(claims["uid"], "uid-1");
    EXPECT_EQ(claims["iat"], 1'800'000'000);
    EXPECT_EQ(claims["exp"], 1'800'003'600);
    EXPECT_EQ(claims["claims"], (Json{{"premium", true}}));
    // The signature covers header and claims with the dot between them, still encoded, but not the
    // second dot.
    EXPECT_TRUE(signature_holds(
        key.get(), token.substr(0, second_dot), from_base64url(token.substr(second_dot + 1))));
}

TEST(CustomToken, WithoutClaimsCarriesNoClaimsMember)
{
    const KeyHandle key(EVP_RSA_gen(2048));
    const std::string token = sign_custom_token({"signer@demo-talvero.example", private_pem(key.get())},
        "uid-2", std::nullopt, std::chrono::system_clock::now());
    const auto first_dot = token.find('.');
    const Json claims = parse_json(
        from_base64url(token.substr(first_dot + 1, token.find('.', first_dot + 1) - first_dot - 1))
            .toStdString());
    // The member has to be absent altogether, not present as null or as an empty object.
    EXPECT_FALSE(claims.contains("claims"));
}

TEST(CustomToken, KeyThatIsNotAKeyFails)
{
    EXPECT_THROW((void)sign_custom_token({"signer@demo-talvero.example", "not a key"}, "uid-1", std::nullopt,
                     std::chrono::system_clock::now()),
        InvalidValueError);
}

} // namespace
} // namespace talvero::auth::identity_connector
