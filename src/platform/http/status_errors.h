#pragma once

#include "common/exceptions.h"
#include "platform/http/response.h"

#include <string>

namespace talvero {

// The HTTP client's own status text: "<status> Client Error: <reason> for url:
// <url>" (Server Error for 5xx), the address without its query.
[[nodiscard]] std::string status_error_text(const http::Response& reply);

// Throws HttpError carrying the reply body when the status is from 400 to 599.
void raise_detailed_error(const http::Response& request_object);

// Throws HttpError without a body when the status is from 400 to 599.
void raise_for_status(const http::Response& reply);

} // namespace talvero
