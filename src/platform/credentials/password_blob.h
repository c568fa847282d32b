#pragma once

#include "platform/credentials/credential_store.h"

#include <span>
#include <string>
#include <string_view>

namespace talvero::credentials {

// The blob of a stored password: its UTF-16 code units, little-endian,
// without a terminating zero.
[[nodiscard]] Blob encode_password(std::u16string_view password);

struct DecodedPassword {
    std::u16string text;
    // The blob was not valid UTF-16 and was read as UTF-8 instead.
    bool read_as_utf8 = false;
};

// The password a blob holds: UTF-16, little-endian unless the blob begins
// with a byte-order mark; a blob that is not valid UTF-16 is read as UTF-8.
// Throws CredentialStoreError when it is neither.
[[nodiscard]] DecodedPassword decode_password(std::span<const std::uint8_t> blob);

} // namespace talvero::credentials
