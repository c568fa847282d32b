#pragma once

#include "auth/service_account_credentials.h"
#include "common/json.h"

#include <chrono>
#include <optional>
#include <string>

namespace talvero::auth::identity_connector {

// The audience the identity service expects of custom sign-in tokens.
inline constexpr std::string_view custom_token_audience
    = "https://identitytoolkit.googleapis.com/google.identity.identitytoolkit.v1.IdentityToolkit";

// A JSON Web Token for `uid`, signed RS256 with the service account's key and
// valid for 60 minutes from `now`; "claims" is added when claims are given.
// A key that cannot be read or used throws InvalidValueError.
[[nodiscard]] std::string sign_custom_token(const ServiceAccountCredentials& credentials,
    const std::string& uid, const std::optional<Json>& additional_claims,
    std::chrono::system_clock::time_point now);

} // namespace talvero::auth::identity_connector
