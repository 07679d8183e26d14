// A display without a window manager has never named the window manager's
// atoms. The framework only looks those names up when it connects, and would
// then write or read properties of atom 0 on the benchmarks' windows, which
// ends the process; so the names are made before main runs, as any desktop
// session has them. The connection stays open: when a display's last client
// leaves, the server starts afresh and forgets every name made.

#include <X11/Xlib.h>

#include <iterator>

namespace
{
const bool windowManagerAtomsNamed = []
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    char* names[] = { (char*) "WM_PROTOCOLS", (char*) "WM_TAKE_FOCUS", (char*) "WM_DELETE_WINDOW", (char*) "_NET_WM_PING",
                      (char*) "WM_CHANGE_STATE", (char*) "WM_STATE", (char*) "_NET_WM_WINDOW_TYPE",
                      (char*) "_NET_WM_WINDOW_TYPE_NORMAL", (char*) "_NET_WM_WINDOW_TYPE_COMBO", (char*) "_NET_WM_STATE",
                      (char*) "_NET_WM_STATE_HIDDEN", (char*) "_NET_WM_ALLOWED_ACTIONS" };
    Atom atoms[std::size (names)];
    XInternAtoms (display, names, (int) std::size (names), False, atoms);
    return true;
}();
} // namespace
