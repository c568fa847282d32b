#pragma once

#include <functional>

class QObject;
class QQuickWindow;

namespace talvero::application {

// Runs `work` on the GUI thread once `window` has shown a frame of what it
// holds at this call (the first frame, before the window has been drawn; a
// frame already being rendered shows what it held before and does not
// count), so that this is on the screen before `work` holds the GUI thread;
// not once `context` has gone. A failure of `work` is written to the error
// output.
void after_next_frame(QQuickWindow& window, const QObject& context, std::function<void()> work);

// The program's shown Qt Quick window, if one is.
[[nodiscard]] QQuickWindow* shown_quick_window();

} // namespace talvero::application
