#include "common/exceptions.h"
#include "common/json.h"

#include <gtest/gtest.h>

namespace talvero {
namespace {

struct WireCase {
    const char* name;
    Json value;
    const char* bytes;

    friend void PrintTo(const WireCase& c, std::ostream* out) { *out << c.name; }
};

class WireJson : public testing::TestWithParam<WireCase> { };

TEST_P(WireJson, WritesExactBytes)
{
    EXPECT_EQ(to_wire_json(GetParam().value), GetParam().bytes);
}

Json ordered_members()
{
    Json value;
    value["type"] = "session-settings";
    value["language"] = "english";
    value["voice"] = nullptr;
    value["count"] = 3;
    value["ratio"] = 0.5;
    value["flags"] = Json::array({true, false});
    return value;
}

INSTANTIATE_TEST_SUITE_P(Values, WireJson,
    testing::Values(
        WireCase{"member_order_and_separators", ordered_members(),
            R"({"type": "session-settings", "language": "english", "voice": null, "count": 3, "ratio": 0.5, "flags": [true, false]})"},
        WireCase{"nested", Json{{"a", Json{{"b", Json::array({1, Json::object()})}}}, {"c", Json::array()}},
            R"({"a": {"b": [1, {}]}, "c": []})"},
        WireCase{"non_ascii_escaped", Json("caf\xc3\xa9 \xe2\x82\xac"), R"("caf\u00e9 \u20ac")"},
        WireCase{"astral_as_surrogate_pair", Json("\xf0\x9f\x8e\xa4"), R"("\ud83c\udfa4")"},
        WireCase{
            "controls_and_quotes", Json("a\"b\\c\n\r\t\b\f\x01\x7f/"), R"("a\"b\\c\n\r\t\b\f\u0001\u007f/")"},
        WireCase{"float_forms", Json::array({1.0, 1e16, -0.25}), "[1.0, 1e+16, -0.25]"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(WireJson, InvalidUtf8IsAnInvalidValue)
{
    EXPECT_THROW((void)to_wire_json(Json(std::string("\xc3("))), InvalidValueError);
    EXPECT_THROW((void)to_wire_json(Json(std::string("\xed\xa0\x80"))), InvalidValueError);
}

TEST(ParseJson, MalformedTextIsAnInvalidValueWithTheReadersMessage)
{
    try {
        (void)parse_json("{\"a\": ");
        FAIL() << "parsed";
    } catch (const InvalidValueError& error) {
        EXPECT_NE(std::string(error.what()).find("parse error"), std::string::npos) << error.what();
    }
    EXPECT_THROW((void)parse_json(""), InvalidValueError);
    EXPECT_THROW((void)parse_json("\"\xff\""), InvalidValueError);
}

std::string nested_arrays(std::size_t levels)
{
    return std::string(levels, '[') + std::string(levels, ']');
}

std::string wide_characters(std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "\xc3\xa9";
    }
    return text;
}

struct RefusedText {
    const char* name;
    std::string text;
    const char* message_start;
    friend void PrintTo(const RefusedText& refused, std::ostream* out) { *out << refused.name; }
};

class ParseJsonRefuses : public testing::TestWithParam<RefusedText> { };

// Every failure of the reader is an invalid value, and its text stays short
// whatever the reply put into it.
TEST_P(ParseJsonRefuses, AsAnInvalidValueWithAShortText)
{
    try {
        (void)parse_json(GetParam().text);
        FAIL() << "parsed";
    } catch (const InvalidValueError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind(GetParam().message_start, 0), 0U) << message;
        EXPECT_LE(message.size(), 210U);
        EXPECT_NO_THROW((void)to_wire_json(Json(message))) << "cut inside a character";
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseJsonRefuses,
    testing::Values(RefusedText{"NestedSixtyThousandLevels", nested_arrays(60000),
                        "JSON text nested deeper than 64 levels"},
        RefusedText{"NestedSixtyFiveLevels", "{\"a\": " + nested_arrays(64) + "}",
            "JSON text nested deeper than 64 levels"},
        RefusedText{"NumberOutOfRange", R"({"expiresIn": 1e400})", "[json.exception.out_of_range.406]"},
        RefusedText{"LongBrokenString", "\"" + std::string(100000, 'a') + "\x01\"",
            "[json.exception.parse_error.101]"},
        RefusedText{"LongBrokenStringOfWideCharacters", "\"" + wide_characters(50000) + "\x01\"",
            "[json.exception.parse_error.101]"},
        RefusedText{"LongBrokenStringOfWideCharactersShifted", "\"a" + wide_characters(50000) + "\x01\"",
            "[json.exception.parse_error.101]"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(ParseJson, SixtyFourLevelsAreRead)
{
    Json value = parse_json(nested_arrays(64));
    for (int level = 1; level < 64; ++level) {
        ASSERT_EQ(value.size(), 1U) << level;
        value = Json(value[0]);
    }
    EXPECT_TRUE(value.is_array());
    EXPECT_TRUE(value.empty());
}

TEST(ParseJson, KeepsMemberOrder)
{
    EXPECT_EQ(to_wire_json(parse_json(R"({"z":1,"a":{"y":2,"b":3}})")), R"({"z": 1, "a": {"y": 2, "b": 3}})");
}

} // namespace
} // namespace talvero
