#pragma once

#include <string>

namespace talvero::test {

// An id token of the shape the identity emulator issues (an unsigned JWT
// for the project "demo-talvero"), valid for an hour; no two are alike.
[[nodiscard]] std::string unsigned_id_token(const std::string& user_id);

} // namespace talvero::test
