#include "common/exceptions.h"

#include <utility>

namespace talvero {

HttpError::HttpError(int status, const std::string& status_text, std::optional<std::string> body)
    : std::runtime_error(status_text)
    , status_(status)
    , body_(std::move(body))
{
}

WebSocketClosedError::WebSocketClosedError(int code, std::string reason)
    : std::runtime_error("The signalling connection was closed with code " + std::to_string(code)
        + (reason.empty() ? std::string() : ": " + reason))
    , code_(code)
    , reason_(std::move(reason))
{
}

} // namespace talvero
