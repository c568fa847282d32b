#include "common/exceptions.h"

#include <iostream>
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

std::string failure_message(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return {};
    }
}

void report_to_error_output(const std::string& context, const std::exception_ptr& failure) noexcept
{
    try {
        const std::string message = failure_message(failure);
        std::cerr << context << ": " << (message.empty() ? "unknown failure" : message) << std::endl;
    } catch (...) {
        // Nothing is left to tell it with.
    }
}

} // namespace talvero
