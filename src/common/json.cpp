#include "common/json.h"

#include "common/exceptions.h"

#include <array>
#include <cstdint>

namespace talvero {

namespace {

void append_hex_escape(std::string& out, std::uint32_t unit)
{
    static constexpr std::array<char, 16> digits{
        '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += digits.at((unit >> static_cast<unsigned>(shift)) & 0xFU);
    }
}

// Decodes one UTF-8 sequence starting at `pos`, advancing it.
std::uint32_t decode_code_point(std::string_view text, std::size_t& pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(pos);
    std::size_t length = 0;
    std::uint32_t code_point = 0;
    if (lead < 0x80) {
        length = 1;
        code_point = lead;
    } else if ((lead & 0xE0U) == 0xC0) {
        length = 2;
        code_point = lead & 0x1FU;
    } else if ((lead & 0xF0U) == 0xE0) {
        length = 3;
        code_point = lead & 0x0FU;
    } else if ((lead & 0xF8U) == 0xF0) {
        length = 4;
        code_point = lead & 0x07U;
    } else {
        throw InvalidValueError("invalid UTF-8 start byte in JSON text");
    }
    if (pos + length > text.size()) {
        throw InvalidValueError("truncated UTF-8 sequence in JSON text");
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0U) != 0x80) {
            throw InvalidValueError("invalid UTF-8 continuation byte in JSON text");
        }
        code_point = (code_point << 6U) | (byte(pos + i) & 0x3FU);
    }
    static constexpr std::array<std::uint32_t, 5> smallest{0, 0, 0x80, 0x800, 0x10000};
    if (code_point < smallest.at(length) || code_point > 0x10FFFF
        || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        throw InvalidValueError("invalid UTF-8 sequence in JSON text");
    }
    pos += length;
    return code_point;
}

void write_string(std::string& out, std::string_view text)
{
    out += '"';
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::uint32_t code_point = decode_code_point(text, pos);
        switch (code_point) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (code_point >= 0x20 && code_point < 0x7F) {
                out += static_cast<char>(code_point);
            } else if (code_point > 0xFFFF) {
                const std::uint32_t offset = code_point - 0x10000;
                append_hex_escape(out, 0xD800 + (offset >> 10U));
                append_hex_escape(out, 0xDC00 + (offset & 0x3FFU));
            } else {
                append_hex_escape(out, code_point);
            }
        }
    }
    out += '"';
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
            write_string(out, key);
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
    case Json::value_t::string: write_string(out, value.get_ref<const std::string&>()); break;
    default:
        // null, booleans and numbers print the same in every writer.
        out += value.dump();
    }
}

} // namespace

Json parse_json(std::string_view text)
{
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& error) {
        throw InvalidValueError(error.what());
    }
}

std::string to_wire_json(const Json& value)
{
    std::string out;
    write_value(out, value);
    return out;
}

} // namespace talvero
