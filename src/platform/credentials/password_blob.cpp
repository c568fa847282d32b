/*
 * Converts passwords to and from the bytes of a credential blob. Writing produces little-endian
 * UTF-16 without a byte order mark; reading also accepts marked UTF-16 of either order and falls
 * back to UTF-8, which it reports to the caller.
 */
#include "platform/credentials/password_blob.h"

#include "platform/credentials/utf_text.h"

#include <optional>
#include <utility>

namespace talvero::credentials {
namespace {

enum class ByteOrder { little_endian, big_endian };

bool is_high_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code units of `bytes`, or nothing when they are not whole, paired UTF-16.
std::optional<std::u16string> utf16_units(std::span<const std::uint8_t> bytes, ByteOrder order)
{
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        // The bytes 41 00 give 0x0041 in little-endian order, as do 00 41 in big-endian order.
        const auto [low, high] = order == ByteOrder::little_endian ? std::pair{bytes[i], bytes[i + 1]}
                                                                   : std::pair{bytes[i + 1], bytes[i]};
        text.push_back(static_cast<char16_t>((high << 8) | low));
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            // Skips the low half of a valid pair, which would otherwise be rejected as unpaired.
            ++i;
        } else if (is_high_surrogate(text[i]) || is_low_surrogate(text[i])) {
            return std::nullopt;
        }
    }
    return text;
}

std::optional<std::u16string> decode_utf16(std::span<const std::uint8_t> blob)
{
    if (blob.size() >= 2 && blob[0] == 0xFF && blob[1] == 0xFE) {
        return utf16_units(blob.subspan(2), ByteOrder::little_endian);
    }
    if (blob.size() >= 2 && blob[0] == 0xFE && blob[1] == 0xFF) {
        return utf16_units(blob.subspan(2), ByteOrder::big_endian);
    }
    // Without a mark the order is the one that encode_password() writes.
    return utf16_units(blob, ByteOrder::little_endian);
}

} // namespace

Blob encode_password(std::u16string_view password)
{
    Blob blob;
    blob.reserve(password.size() * 2);
    for (const char16_t unit : password) {
        // The low byte goes first: U+20AC becomes AC 20.
        blob.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        blob.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return blob;
}

DecodedPassword decode_password(std::span<const std::uint8_t> blob)
{
    // UTF-16 is tried first because it is the written form. The three bytes of "abc" have an odd
    // length and so go on to UTF-8, while an empty blob counts as an empty UTF-16 password.
    if (auto text = decode_utf16(blob)) {
        return {std::move(*text), false};
    }
    const std::string_view bytes(reinterpret_cast<const char*>(blob.data()), blob.size());
    if (auto text = from_utf8(bytes)) {
        return {std::move(*text), true};
    }
    throw CredentialStoreError("the stored password is neither UTF-16 nor UTF-8");
}

} // namespace talvero::credentials
