/*
 * Joins the stored scheme and token only when called, so "Bearer" and "abc" give the header value
 * "Bearer abc".
 */
#include "auth/token_auth.h"

#include "platform/http/request.h"

#include <utility>

namespace talvero::auth {

TokenAuth::TokenAuth(std::string token_text, std::string scheme)
    : token(std::move(token_text))
    , auth_scheme(std::move(scheme))
{
}

void TokenAuth::operator()(http::Request& request) const
{
    request.set_header("Authorization", auth_scheme + ' ' + token);
}

} // namespace talvero::auth
