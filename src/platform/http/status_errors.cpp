#include "platform/http/status_errors.h"

namespace talvero {

namespace {

bool is_error_status(long status)
{
    return status >= 400 && status < 600;
}

// The query is left out: it can carry a key or a token.
std::string without_query(const std::string& url)
{
    return url.substr(0, url.find('?'));
}

} // namespace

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
