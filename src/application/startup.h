#pragma once

#include "client/updater.h"

#include <QUrl>

#include <functional>

namespace talvero::application {

class TalveroApplication;

struct StartupOptions {
    QUrl root_page{QStringLiteral("qrc:/qt/qml/Talvero/Stackview.qml")};
    // Asked for once the application object exists.
    std::function<client::UpdateCheckSettings()> update_check = &client::UpdateCheckSettings::of_build;
};

// The whole run of the program, from the single-instance guard to the end of
// the event loop. Returns the exit code: the event loop's result (0 when the
// window closed or the update library asked to shut down), -1 when the root
// page produced no window, the message box's result in a second instance,
// 1 after a failure that nothing else handled (described on the error output).
[[nodiscard]] int start_program(int argc, char** argv, const StartupOptions& options = {});

// What start-up need not wait for, begun once the window is on the screen:
// the audio library with its devices, and the DTLS certificate. When the
// audio library cannot open, the event loop ends with 1 after the failure's
// description has been written to the error output, as a failed start-up.
void open_in_background(TalveroApplication& backend);

} // namespace talvero::application
