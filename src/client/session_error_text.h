#pragma once

#include <exception>
#include <optional>
#include <string>

namespace talvero {

// The user's text for a WebSocket close code (or the codes -1, -2, -3 of the
// other failure kinds): a non-empty reason wins; else 1013 and 1003 have
// texts of their own and every other code is "Service or network problem".
[[nodiscard]] std::string _explain(int code, const std::optional<std::string>& reason = std::nullopt);

// The one text the user sees for the failure that ended a session, chosen by
// the failure's exact kind.
[[nodiscard]] std::string session_error_text(const std::exception_ptr& failure);

} // namespace talvero
