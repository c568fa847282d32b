/*
 * Turns the exception that ended a session into a line for the user, first choosing a code by the
 * exception's type and then looking up that code's text unless a reason replaces it.
 */
#include "client/session_error_text.h"

#include "common/exceptions.h"

#include <map>
#include <typeinfo>

namespace talvero {

namespace {

// Negative, so they cannot collide with real close codes, which are unsigned 16-bit numbers.
constexpr int connection_refused_code = -1;
constexpr int invalid_address_code = -2;
constexpr int other_failure_code = -3;

} // namespace

std::string _explain(int code, const std::optional<std::string>& reason)
{
    std::map<int, std::string> texts{{1013, "Too many user connections"}, {1003, "Unsupported Data"}};
    if (reason && !reason->empty()) {
        // Replaces or adds the row: 1013 with "busy" gives "busy", while 1013 with an empty reason
        // keeps "Too many user connections".
        texts[code] = *reason;
    }
    const auto found = texts.find(code);
    return found != texts.end() ? found->second : "Service or network problem";
}

std::string session_error_text(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        // Only these exact kinds have rows of their own; a kind derived from
        // one of them is an "other failure".
        const std::type_info& kind = typeid(error);
        if (kind == typeid(WebSocketClosedError)) {
            const auto& closed = dynamic_cast<const WebSocketClosedError&>(error);
            return _explain(closed.code(), closed.reason());
        }
        if (kind == typeid(ConnectionRefusedError)) {
            // No reason is passed, so the user gets the general text instead of the socket's.
            return _explain(connection_refused_code);
        }
        if (kind == typeid(InvalidAddressError)) {
            return _explain(invalid_address_code, error.what());
        }
        return _explain(other_failure_code, error.what());
    } catch (...) {
        // Reached when the thrown object is not a std::exception and so has no what() to show.
        return _explain(other_failure_code);
    }
}

} // namespace talvero
