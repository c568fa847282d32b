/*
 * Starts the update check of an installed build and ends the program when the update library asks
 * for it. get_updater loads the library, registers the callbacks and the update key, and only then
 * starts it. The callbacks are plain functions: most print a line to stdout, while shutdown finds
 * the live UpdateCheck through running_check. From there the request is queued to the thread of
 * gui_context_, which runs before_shutdown_ and leaves the event loop.
 */
#include "client/updater.h"

#include "build_settings.h"
#include "common/config.h"
#include "common/utils.h"
#include "common/version.h"
#include "platform/tasks/handover.h"

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <exception>

namespace talvero::client {

namespace {

const std::shared_ptr<spdlog::logger>& logger()
{
    static const auto instance = get_logger("client.updater");
    return instance;
}

// The library's callbacks take no context, so they reach the check through this.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<UpdateCheck*> running_check{nullptr};

void print_line(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    // Flushed at once, because stdout is usually block-buffered when it goes to a pipe and a
    // reader would otherwise get the line late.
    std::fflush(stdout);
}

constexpr const char* updater_stop_line = "Updater shut-down flag set";

void found_update()
{
    print_line("New Update Available");
}

void encountered_error()
{
    print_line("An error occurred");
}

void update_cancelled()
{
    print_line("Update was cancelled");
    print_line(updater_stop_line);
}

void no_update_found()
{
    print_line("No update found");
    print_line(updater_stop_line);
}

void shutdown()
{
    // No exception may pass into the library that calls this function, so each one ends here as a
    // line on stderr. With no check registered, only the line on stdout is written.
    try {
        print_line("Safe to shutdown before installing");
        if (UpdateCheck* check = running_check.load()) {
            check->request_shutdown();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Update shutdown request failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "Update shutdown request failed\n");
    }
}

// Widens char by char without decoding, which is right for ASCII only; a multi-byte UTF-8
// character would come out as several wrong ones.
std::wstring wide(std::string_view ascii)
{
    return {ascii.begin(), ascii.end()};
}

} // namespace

UpdateCheckSettings UpdateCheckSettings::of_build()
{
    // From UTF-16, so that a folder name outside the system's code page survives on Windows.
    const std::filesystem::path program_folder = QCoreApplication::applicationDirPath().toStdU16String();
    return {
        .enabled = build::installed_build,
        .library = program_folder / build::update_library,
        .appcast_url = "https://" + std::string(build::web_host) + "/updates/win/appcast.xml",
        .key_resource = QStringLiteral(":/package/win/dsa_pub.pem"),
    };
}

UpdateCheck::UpdateCheck(
    std::unique_ptr<platform::UpdateLibrary> library, std::function<void()> before_shutdown)
    : library_(std::move(library))
    , before_shutdown_(std::move(before_shutdown))
{
    // There is one slot for the whole process, so only one UpdateCheck should exist at a time: a
    // second would replace this pointer, and destroying either one clears it.
    running_check.store(this);
}

UpdateCheck::~UpdateCheck()
{
    // The library is shut down while the pointer is still set and library_ is still loaded, so a
    // shutdown callback that arrives during cleanup still finds this object.
    library_->functions().cleanup();
    running_check.store(nullptr);
}

void UpdateCheck::request_shutdown()
{
    // exchange returns the old value, so the first call goes on and later ones return, even when
    // two threads call at once.
    if (shutdown_requested_.exchange(true)) {
        return;
    }
    // Called on the update library's thread.
    QMetaObject::invokeMethod(&gui_context_, platform::HandedOver([this] {
        try {
            if (before_shutdown_) {
                before_shutdown_();
            }
        } catch (const std::exception& error) {
            SPDLOG_LOGGER_ERROR(logger(), "Closing before the update failed: {}", error.what());
        } catch (...) {
            SPDLOG_LOGGER_ERROR(logger(), "Closing before the update failed");
        }
        // Runs also when before_shutdown_ has thrown: a failed closing step is logged but does not
        // keep the program open.
        QCoreApplication::exit(0);
    }),
        Qt::QueuedConnection);
}

std::unique_ptr<UpdateCheck> get_updater(
    const UpdateCheckSettings& settings, std::function<void()> before_shutdown)
{
    // A null result means that no check is running, be it switched off here or stopped by one of
    // the failures below.
    if (!settings.enabled) {
        return nullptr;
    }
    std::unique_ptr<platform::UpdateLibrary> library;
    try {
        library = std::make_unique<platform::UpdateLibrary>(settings.library);
    } catch (const platform::LibraryLoadError& error) {
        SPDLOG_LOGGER_ERROR(logger(), "No update check: {}", error.what());
        return nullptr;
    }
    const platform::UpdateFunctions& functions = library->functions();
    functions.set_did_find_update_callback(&found_update);
    functions.set_error_callback(&encountered_error);
    functions.set_update_cancelled_callback(&update_cancelled);
    functions.set_did_not_find_update_callback(&no_update_found);
    functions.set_shutdown_request_callback(&shutdown);
    functions.set_appcast_url(settings.appcast_url.c_str());
    functions.set_app_details(wide(COMPANY_NAME).c_str(), wide(APP_NAME).c_str(), wide(APP_VERSION).c_str());

    // Text mode: the key arrives with single line feeds whatever the file holds.
    QFile key_file(settings.key_resource);
    if (!key_file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        SPDLOG_LOGGER_ERROR(logger(), "No update check: the update key {} cannot be opened",
            settings.key_resource.toStdString());
        return nullptr;
    }
    const std::string key = key_file.readAll().toStdString();
    key_file.close();
    // A result of 0 means the key was refused. This return, like the earlier ones, comes before
    // init(), so no UpdateCheck exists yet and cleanup() is not called.
    if (functions.set_dsa_pub_pem(key.c_str()) == 0) {
        SPDLOG_LOGGER_ERROR(logger(), "No update check: the update library refused the update key");
        return nullptr;
    }

    functions.init();
    // The check is made after init(), which its destructor undoes with cleanup(), and before the
    // update check starts, so that running_check is set by the time a shutdown request can follow
    // from it. Moving the unique_ptr leaves the library object where it is, so functions can still
    // be used below.
    auto check = std::make_unique<UpdateCheck>(std::move(library), std::move(before_shutdown));
    functions.check_update_with_ui();
    return check;
}

} // namespace talvero::client
