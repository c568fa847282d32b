#pragma once

#include <string>
#include <string_view>

namespace talvero {

// Text from outside the program (a reply, a reason phrase, a service key, a
// library's message quoting what it read) made fit to join a message that the
// pages show as rich text: it shows as it stands and is never read as markup.
// The program's own texts keep their markup and are not passed through here.
[[nodiscard]] std::string escaped_markup(std::string_view text);

} // namespace talvero
