#include "auth/firebase_errors.h"

#include "common/exceptions.h"

#include <array>
#include <string_view>
#include <utility>

namespace talvero {

namespace {

struct CodeText {
    std::string_view code;
    std::string_view text;
};

constexpr std::array<CodeText, 8> code_texts{{
    {"API_KEY_INVALID", "Internal error, use proper key"},
    {"INVALID_EMAIL", "The email address is badly formatted"},
    {"MISSING_PASSWORD", "Empty password"},
    {"EMAIL_NOT_FOUND", "There is no account corresponding to this email"},
    {"EMAIL_EXISTS", "The email address is already in use by another account"},
    {"INVALID_PASSWORD", "Wrong password"},
    {"WEAK_PASSWORD", "The password must be 6 characters long or more"},
    {"TOO_MANY_ATTEMPTS_TRY_LATER", "Too many attempts, try again later or reset password"},
}};

// Codes whose message carries an explanation after the code itself.
constexpr std::array<std::string_view, 2> prefixed_codes{"WEAK_PASSWORD", "TOO_MANY_ATTEMPTS_TRY_LATER"};

const Json& member(const Json& record, const char* key)
{
    if (!record.is_object() || !record.contains(key)) {
        throw LookupError(std::string("error reply lacks \"") + key + '"');
    }
    return record[key];
}

std::string text_of(const Json& value, const char* key)
{
    if (!value.is_string()) {
        throw LookupError(std::string("error reply's \"") + key + "\" is not text");
    }
    return value.get<std::string>();
}

std::string code_of_message(std::string message)
{
    for (const std::string_view code : prefixed_codes) {
        if (message.starts_with(code)) {
            return std::string(code);
        }
    }
    return message;
}

} // namespace

FirebaseErrors::FirebaseErrors(const HttpError& err)
{
    if (!err.body()) {
        throw LookupError("the HTTP error carries no reply text");
    }
    _error = parse_json(*err.body());
    _reasons = _parse();
}

std::vector<std::string> FirebaseErrors::_parse() const
{
    const Json& error = member(_error, "error");
    if (error.is_object() && error.contains("details")) {
        std::vector<std::string> reasons;
        for (const Json& detail : error["details"]) {
            reasons.push_back(text_of(member(detail, "reason"), "reason"));
        }
        return reasons;
    }
    return {code_of_message(text_of(member(error, "message"), "message"))};
}

std::string FirebaseErrors::get_message() const
{
    if (_reasons.empty()) {
        throw LookupError("the error reply lists no codes");
    }
    return _explain(_reasons.front());
}

Json FirebaseErrors::get() const
{
    Json records = Json::array();
    for (const std::string& reason : _reasons) {
        records.push_back(Json{{"error", reason}, {"message", _explain(reason)}});
    }
    return records;
}

std::string FirebaseErrors::_explain(const std::string& reason)
{
    for (const auto& [code, text] : code_texts) {
        if (code == reason) {
            return std::string(text);
        }
    }
    return "unknown error";
}

} // namespace talvero
