#include "auth/identity_connector.h"

#include "common/exceptions.h"
#include "platform/http/status_errors.h"

#include <utility>

namespace talvero::auth::identity_connector {

namespace {

std::string text_member(const Json& config, const char* key)
{
    if (!config.is_object() || !config.contains(key) || !config[key].is_string()) {
        throw LookupError(std::string("the identity configuration lacks \"") + key + '"');
    }
    return config[key].get<std::string>();
}

} // namespace

std::string_view text_of(REQUEST_TYPE type) noexcept
{
    switch (type) {
    case REQUEST_TYPE::NEW_EMAIL_ACCEPT: return "NEW_EMAIL_ACCEPT";
    case REQUEST_TYPE::OLD_EMAIL_AGREE: return "OLD_EMAIL_AGREE";
    case REQUEST_TYPE::PASSWORD_RESET: return "PASSWORD_RESET";
    case REQUEST_TYPE::VERIFY_EMAIL: return "VERIFY_EMAIL";
    }
    return "VERIFY_EMAIL";
}

void raise_detailed_error(const http::Response& request_object)
{
    talvero::raise_detailed_error(request_object);
}

Firebase::Firebase(const Json& config, IdentityTransport transport)
    : _api_key(text_member(config, "apiKey"))
    , _database_url(config.contains("databaseURL") ? text_member(config, "databaseURL") : std::string())
    , _transport(std::move(transport))
{
}

Auth Firebase::auth() const
{
    return {_api_key, _credentials, _transport};
}

DatabaseReader Firebase::database() const
{
    return {_database_url, _transport};
}

Firebase initialize(const Json& config, IdentityTransport transport)
{
    return {config, std::move(transport)};
}

} // namespace talvero::auth::identity_connector
