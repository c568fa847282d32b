#include "platform/http/response.h"

#include <algorithm>
#include <cctype>

namespace talvero::http {

bool same_header_name(std::string_view a, std::string_view b)
{
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::optional<std::string_view> Response::header(std::string_view name) const
{
    const auto found = std::ranges::find_if(
        headers, [&](const auto& field) { return same_header_name(field.first, name); });
    if (found == headers.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace talvero::http
