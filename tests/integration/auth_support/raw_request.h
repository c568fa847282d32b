#pragma once

#include <string>

namespace talvero::test {

// One request with any method, for the stand-ins' test-only routes (the
// program's client has no DELETE or PUT). Throws std::runtime_error unless
// the status is 2xx; returns the reply body.
std::string raw_request(const std::string& method, const std::string& url, const std::string& json_body = "");

} // namespace talvero::test
