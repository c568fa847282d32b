#include "common/json.h"

#include "common/exceptions.h"

namespace talvero {

namespace {

// Replies come from the network: deeper nesting has no use, and every
// recursive walk of a parsed value (copying, writing) needs stack per level.
constexpr int largest_nesting_depth = 64;
// The reader's messages quote what it read; a reply may put a whole string
// token there, so only the first bytes are kept.
constexpr std::size_t largest_message_bytes = 200;

struct NestedTooDeep { };

std::string bounded_message(std::string_view message)
{
    if (message.size() <= largest_message_bytes) {
        return std::string(message);
    }
    std::size_t end = largest_message_bytes;
    // Cut before a UTF-8 continuation byte, never inside a character.
    while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0U) == 0x80U) {
        --end;
    }
    return std::string(message.substr(0, end)) + "...";
}

void write_value(std::string& out, const Json& value)
{
    switch (value.type()) {
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) {
                out += ", ";
            }
            first = false;
            out += Json(key).dump(-1, ' ', true);
            out += ": ";
            write_value(out, member);
        }
        out += '}';
        break;
    }
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first) {
                out += ", ";
            }
            first = false;
            write_value(out, item);
        }
        out += ']';
        break;
    }
    default:
        // Strings, numbers, booleans and null: the library's own escaping
        // (ASCII only, \uXXXX and surrogate pairs) is the wire form.
        out += value.dump(-1, ' ', true);
    }
}

} // namespace

Json parse_json(std::string_view text)
{
    try {
        // The depth a container starts at counts the containers around it.
        return Json::parse(text, [](int depth, Json::parse_event_t event, const Json&) {
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
                && depth >= largest_nesting_depth) {
                throw NestedTooDeep{};
            }
            return true;
        });
    } catch (const NestedTooDeep&) {
        throw InvalidValueError(
            "JSON text nested deeper than " + std::to_string(largest_nesting_depth) + " levels");
    } catch (const Json::exception& error) {
        throw InvalidValueError(bounded_message(error.what()));
    }
}

std::string to_wire_json(const Json& value)
{
    try {
        std::string out;
        write_value(out, value);
        return out;
    } catch (const Json::exception& error) {
        throw InvalidValueError(error.what());
    }
}

} // namespace talvero
