#pragma once

#include "auth/identity_transport.h"
#include "common/json.h"

#include <optional>
#include <string>
#include <vector>

namespace talvero::auth::identity_connector {

// What a read of the realtime database found at a path.
class DatabaseValue {
public:
    explicit DatabaseValue(std::optional<Json> value)
        : value_(std::move(value))
    {
    }
    // The stored value, or no value when nothing is stored there.
    [[nodiscard]] const std::optional<Json>& val() const noexcept { return value_; }

private:
    std::optional<Json> value_;
};

// A position in the project's realtime database, read through its REST form:
// GET of the path followed by ".json", authorised by an id token.
class DatabaseReader {
public:
    DatabaseReader(std::string database_url, IdentityTransport transport, std::vector<std::string> path = {});

    // A reader one step deeper.
    [[nodiscard]] DatabaseReader child(const std::string& name) const;

    // Reads the value at this path. A refusal (401, 404, ...) throws HttpError
    // with the reply text; connection failures and time-outs reach the caller.
    [[nodiscard]] DatabaseValue get(const std::string& id_token) const;

    [[nodiscard]] const std::vector<std::string>& path() const noexcept { return path_; }

private:
    std::string database_url_;
    IdentityTransport transport_;
    std::vector<std::string> path_;
};

} // namespace talvero::auth::identity_connector
