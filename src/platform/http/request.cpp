#include "platform/http/request.h"

#include <algorithm>

namespace talvero::http {

Body Body::json(const Json& value)
{
    return Body{"application/json", to_wire_json(value)};
}

void Request::set_header(const std::string& name, std::string value)
{
    const auto found = std::ranges::find_if(
        headers, [&](const auto& field) { return same_header_name(field.first, name); });
    if (found == headers.end()) {
        headers.emplace_back(name, std::move(value));
    } else {
        found->second = std::move(value);
    }
}

} // namespace talvero::http
