#include "test_token.h"

#include "common/base64url.h"
#include "common/json.h"

#include <chrono>

namespace talvero::test {

std::string unsigned_id_token(const std::string& user_id)
{
    const auto now_s = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
                           .count();
    const Json header{{"alg", "none"}, {"typ", "JWT"}};
    const Json claims{{"aud", "demo-talvero"}, {"user_id", user_id}, {"sub", user_id}, {"iat", now_s},
        {"exp", now_s + 3600}};
    return to_base64url(header.dump()) + '.' + to_base64url(claims.dump()) + '.';
}

} // namespace talvero::test
