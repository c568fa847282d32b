/*
 * Checks that the authenticator sets one authorization header, with the Bearer scheme unless
 * another is named.
 */
#include "auth/token_auth.h"
#include "platform/http/request.h"

#include <gtest/gtest.h>

namespace talvero::auth {
namespace {

TEST(TokenAuth, SetsTheBearerHeaderReplacingAnEarlierOne)
{
    http::Request request;
    request.headers = {{"authorization", "Basic old"}, {"Accept", "*/*"}};
    const http::Authenticator authenticator = TokenAuth("id-token-1");
    authenticator(request);
    // Names match regardless of case; the old entry keeps its spelling and place, and only its
    // value changes.
    EXPECT_EQ(request.headers, (http::Headers{{"authorization", "Bearer id-token-1"}, {"Accept", "*/*"}}));
}

TEST(TokenAuth, TakesAnotherScheme)
{
    http::Request request;
    TokenAuth("abc", "Token")(request);
    EXPECT_EQ(request.headers, (http::Headers{{"Authorization", "Token abc"}}));
}

} // namespace
} // namespace talvero::auth
