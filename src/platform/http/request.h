#pragma once

#include "common/json.h"
#include "platform/http/response.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace talvero::http {

enum class Method { get, post, patch };

struct Timeouts {
    std::chrono::milliseconds connect{std::chrono::seconds(10)};
    std::chrono::milliseconds whole_request{std::chrono::seconds(30)};
};

struct Body {
    std::string content_type;
    std::string data;

    // The wire form of `value`, sent as "application/json".
    [[nodiscard]] static Body json(const Json& value);
};

struct Request;

// Called on the prepared request right before it is sent, e.g. to add an
// "Authorization" header.
using Authenticator = std::function<void(Request&)>;

// Replies of the API calls are small; a larger one is refused before it can
// fill the memory. A download of known larger content raises its own cap.
constexpr std::size_t default_largest_reply_bytes = 4 * 1024 * 1024;

struct RequestOptions {
    Headers headers;
    Headers params; // query keys, percent-encoded onto the address
    Authenticator auth;
    Timeouts timeouts;
    std::size_t largest_reply_bytes = default_largest_reply_bytes;
};

struct Request {
    Method method = Method::get;
    std::string url;
    Headers headers;
    std::optional<Body> body;
    Timeouts timeouts;

    // Replaces a header of that name (any case) or appends it.
    void set_header(const std::string& name, std::string value);
};

} // namespace talvero::http
