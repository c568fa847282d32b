#pragma once

#include <functional>

class QObject;
class QQuickWindow;

namespace talvero::application {

// Runs `work` on the GUI thread once `window` has shown its next frame (the
// first one, before the window has been drawn), so that what the window
// shows now is on the screen before `work` holds the GUI thread; not once
// `context` has gone. A failure of `work` is written to the error output.
void after_next_frame(QQuickWindow& window, const QObject& context, std::function<void()> work);

// The program's shown Qt Quick window, if one is.
[[nodiscard]] QQuickWindow* shown_quick_window();

} // namespace talvero::application
