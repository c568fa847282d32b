#include "auth/identity_transport.h"

#include "build_settings.h"

namespace talvero::auth {

namespace {

constexpr std::string_view relying_party_path = "/identitytoolkit/v3/relyingparty/";
constexpr std::string_view secure_token_path = "/v1/token";
constexpr std::string_view accounts_update_path = "/v1/accounts:update";

} // namespace

IdentityEndpoints IdentityEndpoints::of_build()
{
    return IdentityEndpoints{
        std::string(build::identity_endpoint) + std::string(relying_party_path),
        std::string(build::secure_token_endpoint) + std::string(secure_token_path),
        std::string(build::accounts_endpoint) + std::string(accounts_update_path),
    };
}

IdentityEndpoints IdentityEndpoints::under(const std::string& base)
{
    return IdentityEndpoints{
        base + std::string(relying_party_path),
        base + std::string(secure_token_path),
        base + std::string(accounts_update_path),
    };
}

} // namespace talvero::auth
