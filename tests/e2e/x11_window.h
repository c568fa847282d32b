#pragma once

namespace talvero::test {

// Asks a window of the X display named by DISPLAY to close, as a window
// manager's close button does (WM_DELETE_WINDOW).
void close_x11_window(unsigned long window);

} // namespace talvero::test
