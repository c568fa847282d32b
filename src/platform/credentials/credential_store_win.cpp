/*
 * Implements the credential store on the Win32 credential functions, using the generic type
 * throughout. Texts change only their character type on the way in and out, and blobs pass as raw
 * bytes. A missing entry is an ordinary result for reads and removals; other errors go through
 * fail(), which adds the system's message and the error number.
 */
#include "platform/credentials/credential_store.h"

#include "common/c_handle.h"
#include "platform/credentials/utf_text.h"

#include <windows.h>

#include <wincred.h>

#include <string>

namespace talvero::credentials {
namespace {

// Readers ignore it; it tells a person looking at the store who wrote the entry.
constexpr std::u16string_view comment = u"Remembered by TalveroApp";

// On Windows wchar_t is a 16-bit UTF-16 unit like char16_t, so copying unit by unit loses nothing.
std::wstring to_wide(std::u16string_view text)
{
    return {text.begin(), text.end()};
}

std::u16string from_wide(const wchar_t* text)
{
    // Covers a credential without a user name, whose pointer is null.
    if (text == nullptr) {
        return {};
    }
    const std::wstring_view view(text);
    return {view.begin(), view.end()};
}

using LocalText = CHandle<wchar_t, &LocalFree>;
using CredentialHandle = CHandle<CREDENTIALW, &CredFree>;

std::string system_message(DWORD error)
{
    wchar_t* raw = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a buffer of its own through the
    // pointer argument, hence the cast of the pointer's address; LocalFree releases it. Inserts
    // are ignored because no arguments are passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
    const LocalText buffer(raw);
    // If no message is found, the length is zero and the text stays empty.
    std::wstring_view text(raw, length);
    // System messages end in a line break: "Access is denied.\r\n" becomes "Access is denied.", so
    // that the error number can follow on the same line.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.remove_suffix(1);
    }
    return to_utf8(std::u16string(text.begin(), text.end()));
}

[[noreturn]] void fail(const char* function, DWORD error)
{
    throw CredentialStoreError(std::string(function) + " failed: " + system_message(error)
        + " (Windows error " + std::to_string(error) + ")");
}

// Credential Manager's generic credentials of the signed-in user, persisted
// for the user's roaming profile (enterprise persistence).
class WindowsCredentialStore final : public CredentialStore {
public:
    [[nodiscard]] std::optional<GenericCredential> read(std::u16string_view target) const override
    {
        CREDENTIALW* raw = nullptr;
        if (!CredReadW(to_wide(target).c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
            const DWORD error = GetLastError();
            if (error == ERROR_NOT_FOUND) {
                return std::nullopt;
            }
            fail("CredReadW", error);
        }
        const CredentialHandle credential(raw);
        const auto* blob = credential->CredentialBlob;
        // Both fields are copied out, since the user name and the blob lie in the buffer that
        // CredFree releases.
        return GenericCredential{
            from_wide(credential->UserName), Blob(blob, blob + credential->CredentialBlobSize)};
    }

    void write(std::u16string_view target, const GenericCredential& credential) override
    {
        // CREDENTIALW takes pointers to mutable data, so the record points into local copies,
        // which must live until CredWriteW returns.
        std::wstring target_name = to_wide(target);
        std::wstring user_name = to_wide(credential.user_name);
        std::wstring comment_text = to_wide(comment);
        Blob blob = credential.blob;
        CREDENTIALW record{};
        record.Type = CRED_TYPE_GENERIC;
        record.TargetName = target_name.data();
        record.Comment = comment_text.data();
        record.CredentialBlobSize = static_cast<DWORD>(blob.size());
        record.CredentialBlob = blob.data();
        record.Persist = CRED_PERSIST_ENTERPRISE;
        record.UserName = user_name.data();
        // With no flags set, an existing generic credential under the same target is replaced.
        if (!CredWriteW(&record, 0)) {
            fail("CredWriteW", GetLastError());
        }
    }

    void remove(std::u16string_view target) override
    {
        if (!CredDeleteW(to_wide(target).c_str(), CRED_TYPE_GENERIC, 0)) {
            const DWORD error = GetLastError();
            if (error != ERROR_NOT_FOUND) {
                fail("CredDeleteW", error);
            }
        }
    }
};

} // namespace

std::unique_ptr<CredentialStore> make_system_credential_store()
{
    return std::make_unique<WindowsCredentialStore>();
}

} // namespace talvero::credentials
