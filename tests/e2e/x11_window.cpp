#include "x11_window.h"

#include <X11/Xlib.h>

#include <stdexcept>

namespace talvero::test {

void close_x11_window(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        throw std::runtime_error("no X display");
    }
    // X11 hands its events over as a C union; this one is a client message.
    XEvent event{};
    // NOLINTBEGIN(cppcoreguidelines-pro-type-union-access)
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // NOLINTEND(cppcoreguidelines-pro-type-union-access)
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    XCloseDisplay(display);
}

} // namespace talvero::test
