#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvero::http {

// Header fields in the order they were given or received.
using Headers = std::vector<std::pair<std::string, std::string>>;

// Header names compare without regard to case.
[[nodiscard]] bool same_header_name(std::string_view a, std::string_view b);

struct Response {
    long status = 0;
    std::string reason; // the reason phrase of the status line
    std::string url; // the address that answered
    Headers headers;
    std::string body;

    // The first header of that name, compared without regard to case.
    [[nodiscard]] std::optional<std::string_view> header(std::string_view name) const;
};

} // namespace talvero::http
