#include "test_token.h"

#include "common/json.h"

#include <QByteArray>

#include <chrono>

namespace talvero::test {

namespace {

std::string base64url(const std::string& text)
{
    return QByteArray::fromStdString(text)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

} // namespace

std::string unsigned_id_token(const std::string& user_id)
{
    const auto now_s = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
                           .count();
    const Json header{{"alg", "none"}, {"typ", "JWT"}};
    const Json claims{{"aud", "demo-talvero"}, {"user_id", user_id}, {"sub", user_id}, {"iat", now_s},
        {"exp", now_s + 3600}};
    return base64url(header.dump()) + '.' + base64url(claims.dump()) + '.';
}

} // namespace talvero::test
