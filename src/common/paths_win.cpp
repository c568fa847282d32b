#include "common/paths.h"

#include "common/c_handle.h"
#include "common/config.h"

#include <shlobj.h>
#include <windows.h>

#include <array>
#include <stdexcept>

namespace talvero::platform {

namespace {

using TaskMemoryText = CHandle<wchar_t, &CoTaskMemFree>;

std::filesystem::path local_app_data()
{
    wchar_t* raw = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &raw);
    const TaskMemoryText folder(raw);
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
