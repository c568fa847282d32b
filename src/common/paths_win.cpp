#include "common/paths.h"

#include "common/config.h"

#include <shlobj.h>
#include <windows.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace talvero::platform {

namespace {

struct CoTaskMemDeleter {
    void operator()(wchar_t* text) const noexcept { CoTaskMemFree(text); }
};

std::filesystem::path local_app_data()
{
    wchar_t* raw = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &raw);
    const std::unique_ptr<wchar_t, CoTaskMemDeleter> folder(raw);
    if (FAILED(result)) {
        throw std::runtime_error("The local application-data folder is unknown");
    }
    return folder.get();
}

} // namespace

std::filesystem::path log_folder()
{
    return local_app_data() / std::string(COMPANY_NAME) / std::string(APP_NAME) / "Logs";
}

void keep_created_files_private()
{
}

std::filesystem::path program_folder()
{
    std::array<wchar_t, 32768> name{};
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0 || length == name.size()) {
        throw std::runtime_error("The program file's name is unknown");
    }
    return std::filesystem::path(std::wstring(name.data(), length)).parent_path();
}

std::string_view search_path_separator()
{
    return ";";
}

} // namespace talvero::platform
