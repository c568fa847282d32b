#include "common/base64url.h"

#include <gtest/gtest.h>

#include <string>

namespace talvero {
namespace {

// The vectors of RFC 4648 (section 10) without padding, and the two
// characters in which base64url differs from base64.
TEST(Base64url, EncodesWithoutPaddingAndWithTheUrlAlphabet)
{
    const std::pair<std::string, std::string> cases[] = {{"", ""}, {"f", "Zg"}, {"fo", "Zm8"},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"},
        {std::string("\xfb\xff\xbf", 3), "-_-_"}, {std::string("\0\0", 2), "AAA"}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(to_base64url(bytes), text) << text;
    }
}

} // namespace
} // namespace talvero
