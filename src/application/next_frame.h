#pragma once

#include <functional>

class QQuickWindow;

namespace talvero::application {

// Runs `work` on the GUI thread once `window` has shown its next frame (the
// first one, before the window has been drawn), so that what the window
// shows now is on the screen before `work` holds the GUI thread. A failure
// of `work` is written to the error output.
void after_next_frame(QQuickWindow& window, std::function<void()> work);

} // namespace talvero::application
