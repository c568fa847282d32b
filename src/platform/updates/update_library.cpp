#include "platform/updates/update_library.h"

namespace talvero::platform {

namespace {

UpdateFunctions resolve(const LoadableLibrary& library)
{
    using F = UpdateFunctions;
    return {
        .set_did_find_update_callback
        = library.function<F::SetCallback>("win_sparkle_set_did_find_update_callback"),
        .set_error_callback = library.function<F::SetCallback>("win_sparkle_set_error_callback"),
        .set_update_cancelled_callback
        = library.function<F::SetCallback>("win_sparkle_set_update_cancelled_callback"),
        .set_did_not_find_update_callback
        = library.function<F::SetCallback>("win_sparkle_set_did_not_find_update_callback"),
        .set_shutdown_request_callback
        = library.function<F::SetCallback>("win_sparkle_set_shutdown_request_callback"),
        .set_appcast_url = library.function<decltype(F::set_appcast_url)>("win_sparkle_set_appcast_url"),
        .set_app_details = library.function<decltype(F::set_app_details)>("win_sparkle_set_app_details"),
        .set_dsa_pub_pem = library.function<decltype(F::set_dsa_pub_pem)>("win_sparkle_set_dsa_pub_pem"),
        .init = library.function<decltype(F::init)>("win_sparkle_init"),
        .check_update_with_ui
        = library.function<decltype(F::check_update_with_ui)>("win_sparkle_check_update_with_ui"),
        .cleanup = library.function<decltype(F::cleanup)>("win_sparkle_cleanup"),
    };
}

} // namespace

UpdateLibrary::UpdateLibrary(const std::filesystem::path& file)
    : library_(file)
    , functions_(resolve(library_))
{
}

} // namespace talvero::platform
