#pragma once

#include "platform/updates/loadable_library.h"

#include <filesystem>
#include <memory>

namespace talvero::platform {

// The update library's C interface, in our own types. The library calls the
// callbacks on threads of its own.
struct UpdateFunctions {
    using Callback = void (*)();
    using SetCallback = void (*)(Callback);

    SetCallback set_did_find_update_callback = nullptr;
    SetCallback set_error_callback = nullptr;
    SetCallback set_update_cancelled_callback = nullptr;
    SetCallback set_did_not_find_update_callback = nullptr;
    SetCallback set_shutdown_request_callback = nullptr;
    void (*set_appcast_url)(const char* url) = nullptr;
    void (*set_app_details)(const wchar_t* company_name, const wchar_t* app_name, const wchar_t* app_version)
        = nullptr;
    // Non-zero when the library accepted the key.
    int (*set_dsa_pub_pem)(const char* dsa_pub_pem) = nullptr;
    void (*init)() = nullptr;
    // Returns at once; the check runs on the library's threads.
    void (*check_update_with_ui)() = nullptr;
    // Ends the library's threads; no callback comes after it.
    void (*cleanup)() = nullptr;
};

// The update library, loaded with all of its functions, or not at all.
class UpdateLibrary {
public:
    // Throws LibraryLoadError when the file does not load or lacks one of
    // the functions.
    explicit UpdateLibrary(const std::filesystem::path& file);

    [[nodiscard]] const UpdateFunctions& functions() const noexcept { return functions_; }

private:
    LoadableLibrary library_;
    UpdateFunctions functions_;
};

} // namespace talvero::platform
