/*
 * Checks decode_password against a table of byte sequences, and to_utf8 against two fixed strings.
 * A row with a text expects that text and tells whether the bytes had to be read as UTF-8; a row
 * without one expects a CredentialStoreError.
 */
#include "platform/credentials/password_blob.h"
#include "platform/credentials/utf_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace talvero::credentials {
namespace {

struct BlobCase {
    const char* name;
    Blob blob;
    // Nothing when the blob holds no readable password.
    std::optional<std::u16string> password;
    bool read_as_utf8 = false;

    friend void PrintTo(const BlobCase& blob_case, std::ostream* out) { *out << blob_case.name; }
};

class DecodePasswordTest : public testing::TestWithParam<BlobCase> { };

TEST_P(DecodePasswordTest, ReadsTheBlob)
{
    const BlobCase& blob_case = GetParam();
    if (!blob_case.password) {
        EXPECT_THROW(static_cast<void>(decode_password(blob_case.blob)), CredentialStoreError);
        return;
    }
    const auto decoded = decode_password(blob_case.blob);
    EXPECT_EQ(decoded.text, *blob_case.password);
    EXPECT_EQ(decoded.read_as_utf8, blob_case.read_as_utf8);
}

// In "surrogate_pair" the bytes 3C D8 A4 DF, low byte first, are the units D83C and DFA4: 0x10000
// + (0x3C << 10) + 0x3A4 = 0x1F3A4. Each unreadable row has 3 or 5 bytes, a length that whole
// UTF-16 units cannot fill.
INSTANTIATE_TEST_SUITE_P(Blobs, DecodePasswordTest,
    testing::Values(BlobCase{"empty", {}, u""},
        BlobCase{"little_endian_without_mark", {'p', 0, 'w', 0}, u"pw"},
        BlobCase{"mark_only", {0xFF, 0xFE}, u""},
        BlobCase{"surrogate_pair", {0x3C, 0xD8, 0xA4, 0xDF}, u"\U0001F3A4"},
        BlobCase{"big_endian_with_mark", {0xFE, 0xFF, 0xD8, 0x3C, 0xDF, 0xA4}, u"\U0001F3A4"},
        // As UTF-16 a lone low surrogate; as UTF-8 "a", U+0700 and "b".
        BlobCase{"lone_surrogate_read_as_utf8", {'a', 0xDC, 0x80, 'b'}, u"a\u0700b", true},
        BlobCase{"odd_length_read_as_utf8", {0xF0, 0x9F, 0x8E, 0xA4, 'x'}, u"\U0001F3A4x", true},
        BlobCase{"odd_length_after_a_mark_is_unreadable", {0xFF, 0xFE, 'p'}, std::nullopt},
        BlobCase{"overlong_utf8", {0xC0, 0xAF, 'x'}, std::nullopt},
        BlobCase{"utf8_surrogate", {0xED, 0xA0, 0x80}, std::nullopt},
        BlobCase{"utf8_past_the_last_code_point", {0xF4, 0x90, 0x80, 0x80, 'x'}, std::nullopt},
        BlobCase{"truncated_utf8", {'a', 'b', 0xE2}, std::nullopt}),
    [](const testing::TestParamInfo<BlobCase>& tested) { return std::string(tested.param.name); });

TEST(ToUtf8Test, EncodesPairsAndReplacesLoneSurrogates)
{
    EXPECT_EQ(to_utf8(u"j\u00f6rg \U0001F3A4"), "j\xc3\xb6rg \xf0\x9f\x8e\xa4");
    // The expected literal is split because a hex escape takes in every hex digit after it: the
    // final b would otherwise become part of \xbd.
    EXPECT_EQ(to_utf8(std::u16string{u'a', char16_t{0xD800}, u'b'}),
        "a\xef\xbf\xbd"
        "b");
}

} // namespace
} // namespace talvero::credentials
