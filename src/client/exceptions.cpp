/*
 * Builds the exceptions for failed HTTP replies and for a closed signalling connection. The two
 * raise functions return quietly for a status outside 400 to 599 and otherwise throw an HttpError
 * with the same text. They differ in one point: raise_detailed_error hands over the reply's body
 * as well.
 */
#include "client/exceptions.h"

#include "platform/http/response.h"

#include <utility>

namespace talvero {

namespace {

bool is_error_status(long status)
{
    return status >= 400 && status < 600;
}

// The query is left out: it can carry a key or a token.
std::string without_query(const std::string& url)
{
    // Without a '?' find returns npos, and substr then takes the whole string.
    return url.substr(0, url.find('?'));
}

} // namespace

HttpError::HttpError(int status, const std::string& status_text, std::optional<std::string> body)
    : std::runtime_error(status_text)
    , status_(status)
    , body_(std::move(body))
{
}

// The base class is built before reason_ moves the string out, so the message still sees the full
// reason.
WebSocketClosedError::WebSocketClosedError(int code, std::string reason)
    : std::runtime_error("The signalling connection was closed with code " + std::to_string(code)
        + (reason.empty() ? std::string() : ": " + reason))
    , code_(code)
    , reason_(std::move(reason))
{
}

std::string status_error_text(const http::Response& reply)
{
    const char* kind = reply.status < 500 ? "Client Error" : "Server Error";
    return std::to_string(reply.status) + ' ' + kind + ": " + reply.reason
        + " for url: " + without_query(reply.url);
}

void raise_detailed_error(const http::Response& request_object)
{
    if (is_error_status(request_object.status)) {
        throw HttpError(
            static_cast<int>(request_object.status), status_error_text(request_object), request_object.body);
    }
}

void raise_for_status(const http::Response& reply)
{
    if (is_error_status(reply.status)) {
        throw HttpError(static_cast<int>(reply.status), status_error_text(reply), std::nullopt);
    }
}

} // namespace talvero
