#include "platform/updates/loadable_library.h"

#include <windows.h>

namespace talvero::platform {

namespace {

std::string describe_last_error()
{
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string description = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!description.empty() && (description.back() == '\n' || description.back() == '\r')) {
        description.pop_back();
    }
    return description;
}

} // namespace

// The library's own dependencies come from its folder and from System32
// only, never from "PATH" or the working folder. The folder search needs a
// full path.
LoadableLibrary::LoadableLibrary(const std::filesystem::path& file)
    : file_(file)
    , handle_(LoadLibraryExW(std::filesystem::absolute(file).c_str(), nullptr,
          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32))
{
    if (handle_ == nullptr) {
        throw LibraryLoadError("Cannot load " + file.string() + ": " + describe_last_error());
    }
}

LoadableLibrary::~LoadableLibrary()
{
    FreeLibrary(static_cast<HMODULE>(handle_));
}

LoadableLibrary::Address LoadableLibrary::address_of(const char* name) const
{
    const FARPROC address = GetProcAddress(static_cast<HMODULE>(handle_), name);
    if (address == nullptr) {
        throw LibraryLoadError(file_.filename().string() + " lacks " + name + ": " + describe_last_error());
    }
    return reinterpret_cast<Address>(address);
}

} // namespace talvero::platform
