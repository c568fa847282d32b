#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvero::credentials {

// `text` in UTF-8; a lone surrogate becomes U+FFFD.
[[nodiscard]] std::string to_utf8(std::u16string_view text);

// The text that `bytes` hold in UTF-8, or nothing when they are not valid
// UTF-8 (overlong forms, surrogates and code points past U+10FFFF included).
[[nodiscard]] std::optional<std::u16string> from_utf8(std::string_view bytes);

} // namespace talvero::credentials
