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
    : api_key_(text_member(config, "apiKey"))
    , database_url_(config.contains("databaseURL") ? text_member(config, "databaseURL") : std::string())
    , transport_(std::move(transport))
{
}

Auth Firebase::auth() const
{
    return {api_key_, credentials_, transport_};
}

DatabaseReader Firebase::database() const
{
    return {database_url_, transport_};
}

Firebase initialize(const Json& config, IdentityTransport transport)
{
    return {config, std::move(transport)};
}

} // namespace talvero::auth::identity_connector
