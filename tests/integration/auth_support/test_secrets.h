#pragma once

namespace talvero::test {

// Passwords the account tests use. The last test of the suite looks for them
// (and for tokens and the client secret) in every output of the run.
inline constexpr const char* account_password = "Pw-7c1f9e-tern";
inline constexpr const char* other_password = "Pw-44d0b2-wren";

} // namespace talvero::test
