#include "stand_ins.h"

#include "common/json.h"
#include "raw_request.h"

#include <stdexcept>

namespace talvero::test {

namespace {

const std::string project = std::string(identity_emulator::base) + "/emulator/v1/projects/demo-talvero";

Json oob_codes()
{
    return parse_json(raw_request("GET", project + "/oobCodes")).at("oobCodes");
}

} // namespace

void identity_emulator::reset()
{
    raw_request("DELETE", project + "/accounts");
    // The protection is part of the project's configuration, not of an account, so it takes a
    // request of its own.
    set_enumeration_protection(false);
}

void identity_emulator::set_enumeration_protection(bool enabled)
{
    raw_request("PATCH", project + "/config",
        to_wire_json(Json{{"emailPrivacyConfig", {{"enableImprovedEmailPrivacy", enabled}}}}));
}

int identity_emulator::count_codes(const std::string& email, const std::string& request_type)
{
    int count = 0;
    for (const Json& code : oob_codes()) {
        count += code.at("email") == email && code.at("requestType") == request_type ? 1 : 0;
    }
    return count;
}

void identity_emulator::verify_email(const std::string& email)
{
    std::string link;
    // The loop has no break: a later match overwrites an earlier one, so of two links to the same
    // address the one listed last is followed.
    for (const Json& code : oob_codes()) {
        if (code.at("email") == email && code.at("requestType") == "VERIFY_EMAIL") {
            link = code.at("oobLink").get<std::string>();
        }
    }
    // Stops here with the address in the message, instead of failing later on a request without a
    // URL.
    if (link.empty()) {
        throw std::runtime_error("no verification link went to " + email);
    }
    raw_request("GET", link);
}

void database_stand_in::store_user_record(const std::string& uid, const std::string& json_record)
{
    raw_request("PUT", "http://127.0.0.1:9000/test/users/" + uid, json_record);
}

void database_stand_in::remove_records()
{
    raw_request("DELETE", "http://127.0.0.1:9000/test/users");
}

void oauth_stand_in::set_user(const std::string& sub, const std::string& email)
{
    raw_request(
        "POST", "http://127.0.0.1:9090/test/user", to_wire_json(Json{{"sub", sub}, {"email", email}}));
}

void oauth_stand_in::fail_next_token_request(TokenFailure kind)
{
    const char* name = "drop";
    switch (kind) {
    case TokenFailure::status: name = "status"; break;
    case TokenFailure::drop: name = "drop"; break;
    case TokenFailure::long_error: name = "long-error"; break;
    }
    raw_request("POST", "http://127.0.0.1:9090/test/token-failure", to_wire_json(Json{{"kind", name}}));
}

} // namespace talvero::test
