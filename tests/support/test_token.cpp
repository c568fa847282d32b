#include "test_token.h"

#include "common/base64url.h"
#include "common/json.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <random>
#include <string>

namespace talvero::test {

namespace {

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
    return to_base64url(header.dump()) + '.' + to_base64url(claims.dump()) + '.';
}

} // namespace talvero::test
