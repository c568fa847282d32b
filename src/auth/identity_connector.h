#pragma once

#include "auth/database_reader.h"
#include "auth/identity_auth.h"
#include "auth/identity_transport.h"
#include "auth/service_account_credentials.h"
#include "common/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace talvero::http {
struct Response;
}

// The identity service's REST API: password and identity-provider sign-in,
// accounts, verification and reset e-mails, token refresh, and reads of the
// project's realtime database. It keeps no sign-in state.
namespace talvero::auth::identity_connector {

// The request types of the out-of-band e-mail operation.
enum class REQUEST_TYPE { NEW_EMAIL_ACCEPT, OLD_EMAIL_AGREE, PASSWORD_RESET, VERIFY_EMAIL };

// The wire text of a request type: its own name.
[[nodiscard]] std::string_view text_of(REQUEST_TYPE type) noexcept;

// Throws HttpError carrying the reply body when the status is from 400 to 599.
void raise_detailed_error(const http::Response& request_object);

// The connector root, made from the identity configuration by initialize.
class Firebase {
public:
    Firebase(const Json& config, IdentityTransport transport);

    // A new operations object; nothing is shared between two of them.
    [[nodiscard]] Auth auth() const;
    // A reader at the root of the realtime database.
    [[nodiscard]] DatabaseReader database() const;

    [[nodiscard]] const std::string& api_key() const noexcept { return api_key_; }
    [[nodiscard]] const std::optional<ServiceAccountCredentials>& credentials() const noexcept
    {
        return credentials_;
    }

private:
    std::string api_key_;
    std::string database_url_;
    std::optional<ServiceAccountCredentials> credentials_;
    IdentityTransport transport_;
};

// Reads "apiKey" and "databaseURL" of the identity configuration. A
// configuration without "apiKey" throws LookupError.
[[nodiscard]] Firebase initialize(const Json& config, IdentityTransport transport);

} // namespace talvero::auth::identity_connector
