#include "test_token.h"

#include "common/json.h"

#include <QByteArray>
#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <random>
#include <string>

namespace talvero::test {

namespace {

std::string base64url(const std::string& text)
{
    return QByteArray::fromStdString(text)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

// Distinct for every token of every test process, even within one second:
// the stand-ins keep what they saw by token.
std::string unique_token_id()
{
    static std::atomic<unsigned> issued{0};
    static const std::string process
        = std::to_string(std::random_device{}()) + '-' + std::to_string(QCoreApplication::applicationPid());
    return process + '-' + std::to_string(issued.fetch_add(1));
}

} // namespace

std::string unsigned_id_token(const std::string& user_id)
{
    const auto now_s = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
                           .count();
    const Json header{{"alg", "none"}, {"typ", "JWT"}};
    const Json claims{{"aud", "demo-talvero"}, {"user_id", user_id}, {"sub", user_id}, {"iat", now_s},
        {"exp", now_s + 3600}, {"jti", unique_token_id()}};
    return base64url(header.dump()) + '.' + base64url(claims.dump()) + '.';
}

} // namespace talvero::test
