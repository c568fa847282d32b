#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace talvero {

using Json = nlohmann::ordered_json;

// Parses JSON text. Every failure of the reader (malformed text, invalid
// UTF-8, a number out of range) throws InvalidValueError with the reader's own
// message, cut short when long; so does nesting deeper than 64 levels.
[[nodiscard]] Json parse_json(std::string_view text);

// Writes JSON the way the service's peers expect it on the wire: members in
// their stored order, ", " between items, ": " after keys, and everything
// outside printable ASCII escaped as \uXXXX (surrogate pairs above U+FFFF).
// Text that is not valid UTF-8 throws InvalidValueError.
[[nodiscard]] std::string to_wire_json(const Json& value);

} // namespace talvero
