#pragma once

#include <string>

namespace talvero::test {

// The test-only side of the identity emulator of project "demo-talvero".
namespace identity_emulator {

inline constexpr const char* base = "http://127.0.0.1:9099";

// Removes every account and turns e-mail enumeration protection off.
void reset();
void set_enumeration_protection(bool enabled);
// How many out-of-band codes of one request type went to `email`.
[[nodiscard]] int count_codes(const std::string& email, const std::string& request_type);
// Follows the last verification link sent to `email`.
void verify_email(const std::string& email);

} // namespace identity_emulator

// The test-only side of the realtime-database stand-in.
namespace database_stand_in {

void store_user_record(const std::string& uid, const std::string& json_record);
void remove_records();

} // namespace database_stand_in

// The test-only side of the OAuth stand-in.
namespace oauth_stand_in {

enum class TokenFailure { status, drop, long_error };

// The Google account that the following sign-ins give.
void set_user(const std::string& sub, const std::string& email);
// The next token request answers 503, loses its connection, or answers 503
// with an error code of 10,000 bytes.
void fail_next_token_request(TokenFailure kind);

} // namespace oauth_stand_in

} // namespace talvero::test
