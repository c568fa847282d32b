#include "platform/threads/thread_name.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <bit>

namespace talvero::platform {

namespace {

// SetThreadDescription exists from Windows 10 (1607) on and is missing from
// some SDK headers: looked up in kernel32 at run time.
using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE thread, PCWSTR description);

SetThreadDescriptionFunction set_thread_description() noexcept
{
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC found = kernel != nullptr ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
    return found != nullptr ? std::bit_cast<SetThreadDescriptionFunction>(found) : nullptr;
}

} // namespace

void set_current_thread_name(const std::string& name) noexcept
{
    static const SetThreadDescriptionFunction describe = set_thread_description();
    if (describe == nullptr) {
        return;
    }
    // The names are ASCII, so widening each byte is exact.
    std::array<wchar_t, 64> wide{};
    std::copy_n(name.begin(), std::min(name.size(), wide.size() - 1), wide.begin());
    describe(GetCurrentThread(), wide.data());
}

} // namespace talvero::platform
