#pragma once

#include "platform/updates/update_library.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace talvero::client {

struct UpdateCheckSettings {
    // Only the installed build checks for updates.
    bool enabled = false;
    std::filesystem::path library;
    std::string appcast_url;
    QString key_resource;

    // The build's settings, with the library looked up beside the program.
    // Needs the core application object.
    [[nodiscard]] static UpdateCheckSettings of_build();
};

// A started update check. Destroying it cleans up and unloads the library,
// after which no callback runs. One exists at a time.
class UpdateCheck {
public:
    UpdateCheck(std::unique_ptr<platform::UpdateLibrary> library, std::function<void()> before_shutdown);
    ~UpdateCheck();
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;
    UpdateCheck(UpdateCheck&&) = delete;
    UpdateCheck& operator=(UpdateCheck&&) = delete;

    // From the library's thread: runs `before_shutdown` and then ends the
    // core application's event loop with 0, both on the GUI thread, also
    // when the loop has not started yet. Only the first request counts.
    void request_shutdown();

private:
    std::unique_ptr<platform::UpdateLibrary> library_;
    std::function<void()> before_shutdown_;
    std::atomic<bool> shutdown_requested_{false}; // a repeated request changes nothing
    QObject gui_context_; // lives in the GUI thread; queued calls die with it
};

// Configures the update library, hands it the update key and starts a check
// that shows the library's own interface. The callbacks print to standard
// output; the shutdown request runs `before_shutdown` and ends the event
// loop with 0. Returns nothing, and starts nothing, when the check is not
// enabled, the library or one of its functions is missing, or the key is
// missing or refused (an update must never be installed unverified); each of
// these but the first is logged.
[[nodiscard]] std::unique_ptr<UpdateCheck> get_updater(
    const UpdateCheckSettings& settings, std::function<void()> before_shutdown);

} // namespace talvero::client
