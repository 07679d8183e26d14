// Another process's window that takes files dropped on it the way a strict
// file manager or DAW does, read straight from the X drag-and-drop protocol:
// the dropped text/uri-list must hold URIs (RFC 3986, "file" URIs of RFC
// 8089): a byte outside the URI characters (a space, a non-ASCII byte) or a
// "%" not followed by two hexadecimal digits refuses the whole drop. Each URI
// is then decoded and its file opened. Prints each dropped file's path on its
// own line and quits after the first drop (or when the time is up, printing
// nothing); on stderr says "files dragged over" when a drag first offers it
// files, and "refused: " with the reason when a drop is refused.
//
// Usage: vexa_strict_drop_target <x> <y> <seconds>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/select.h>
#include <unistd.h>
#include <vector>

namespace
{

// Letters and digits pass the range tests and the rest must be in the punctuation list, which
// holds "%" because pathOf checks escapes later. Bytes from 0x80 up match neither, so a raw UTF-8
// letter is refused and has to arrive escaped.
bool isUriCharacter (unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return std::string ("-._~:/?#[]@!$&'()*+,;=%").find ((char) c) != std::string::npos;
}

int hexValue (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The local path of a "file" URI, or the reason it is not one.
std::optional<std::string> pathOf (const std::string& uri, std::string& reason)
{
    for (auto c : uri)
        if (! isUriCharacter ((unsigned char) c))
        {
            reason = "a character that no URI holds in " + uri;
            return std::nullopt;
        }

    const std::string scheme = "file://";
    if (uri.compare (0, scheme.size(), scheme) != 0)
    {
        reason = "not a file URI: " + uri;
        return std::nullopt;
    }

    // An empty authority or "localhost"; the path begins at the next "/".
    auto rest = uri.substr (scheme.size());
    const auto slash = rest.find ('/');
    const auto host = rest.substr (0, slash);
    if (slash == std::string::npos || (! host.empty() && host != "localhost"))
    {
        reason = "not a local file: " + uri;
        return std::nullopt;
    }
    rest = rest.substr (slash);
    // Both characters passed the first check. They are looked for before decoding, so a file name
    // with "#" in it, sent as %23, is still allowed.
    if (rest.find_first_of ("?#") != std::string::npos)
    {
        reason = "a query or fragment in " + uri;
        return std::nullopt;
    }

    std::string path;
    for (size_t i = 0; i < rest.size(); ++i)
    {
        if (rest[i] != '%')
        {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the string. In "/a%20" the "%" is at 2 and 4 < 5 holds, so
        // the digits 2 and 0 give 2 * 16 + 0 = 32, a space. In "/a%2" the test 4 < 4 fails, both
        // values are -1 and the URI is refused.
        const auto high = i + 2 < rest.size() ? hexValue (rest[i + 1]) : -1;
        const auto low = i + 2 < rest.size() ? hexValue (rest[i + 2]) : -1;
        if (high < 0 || low < 0)
        {
            reason = "a stray % in " + uri;
            return std::nullopt;
        }
        path += (char) (high * 16 + low);
        // Skips the two digits, while the loop's own step skips the "%". Decoded text is not
        // decoded again: "%2520" becomes "%20".
        i += 2;
    }
    return path;
}

// Looked up once, before the window is made, and then passed by reference. With False the server
// creates a name it does not know yet. VEXA_DROPPED names the property on this program's own
// window that the dropped list is written to.
struct Atoms
{
    explicit Atoms (Display* d)
        : aware (XInternAtom (d, "XdndAware", False)),
          enter (XInternAtom (d, "XdndEnter", False)),
          position (XInternAtom (d, "XdndPosition", False)),
          status (XInternAtom (d, "XdndStatus", False)),
          leave (XInternAtom (d, "XdndLeave", False)),
          drop (XInternAtom (d, "XdndDrop", False)),
          finished (XInternAtom (d, "XdndFinished", False)),
          selection (XInternAtom (d, "XdndSelection", False)),
          typeList (XInternAtom (d, "XdndTypeList", False)),
          copy (XInternAtom (d, "XdndActionCopy", False)),
          uriList (XInternAtom (d, "text/uri-list", False)),
          received (XInternAtom (d, "VEXA_DROPPED", False)),
          pid (XInternAtom (d, "_NET_WM_PID", False))
    {
    }

    Atom aware, enter, position, status, leave, drop, finished, selection, typeList, copy, uriList, received, pid;
};

// A client message of the protocol to the drag's source: l[0] is always this window.
void sendToSource (Display* display, Window source, Window self, Atom type, long l1, long l2, long l3, long l4)
{
    XEvent reply {};
    reply.xclient.type = ClientMessage;
    reply.xclient.display = display;
    reply.xclient.window = source;
    reply.xclient.message_type = type;
    reply.xclient.format = 32;
    reply.xclient.data.l[0] = (long) self;
    reply.xclient.data.l[1] = l1;
    reply.xclient.data.l[2] = l2;
    reply.xclient.data.l[3] = l3;
    reply.xclient.data.l[4] = l4;
    XSendEvent (display, source, False, NoEventMask, &reply);
    XFlush (display);
}

// The enter message has room for three types, in l[2] to l[4]. Bit 0 of l[1] says that there are
// more, and then the full list is read from the XdndTypeList property of the source window. A
// property that cannot be read counts as no files.
bool offersUriList (Display* display, const Atoms& atoms, const XClientMessageEvent& enter)
{
    const auto source = (Window) enter.data.l[0];
    if ((enter.data.l[1] & 1) == 0)
    {
        for (int i = 2; i < 5; ++i)
            if ((Atom) enter.data.l[i] == atoms.uriList)
                return true;
        return false;
    }
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    auto found = false;
    if (XGetWindowProperty (display, source, atoms.typeList, 0, 1024, False, XA_ATOM, &actualType, &actualFormat, &count, &left, &data)
            == Success
        && data != nullptr)
    {
        // Xlib returns format 32 data as an array of long, and Atom is an unsigned long, so the
        // cast steps item by item even where long has 64 bits.
        const auto* types = reinterpret_cast<Atom*> (data);
        for (unsigned long i = 0; i < count; ++i)
            found = found || types[i] == atoms.uriList;
        XFree (data);
    }
    return found;
}

// Reads pieces of up to 65536 four-byte units, 262144 bytes, until none are left, then deletes the
// property so that the next transfer starts without old data. The offset counts in the same units,
// hence the division by 4. A property that does not exist gives an empty string, which main
// refuses as an empty list.
std::string readProperty (Display* display, Window window, Atom property)
{
    std::string text;
    long offset = 0;
    for (;;)
    {
        Atom actualType = None;
        int actualFormat = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (display, window, property, offset, 65536, False, AnyPropertyType, &actualType, &actualFormat, &count,
                                &left, &data)
                != Success
            || data == nullptr)
            break;
        text.append (reinterpret_cast<const char*> (data), count * (size_t) (actualFormat / 8));
        offset += (long) (count * (size_t) (actualFormat / 8) / 4);
        XFree (data);
        if (left == 0)
            break;
    }
    XDeleteProperty (display, window, property);
    return text;
}

} // namespace

// Once the window is up, a drag runs through the loop in steps: enter records whether it offers
// files, position answers with that, drop asks for the list, and a separate SelectionNotify says
// it has come. The variables source and accepting carry the state between these events. The exit
// code is 2 when it cannot start and otherwise 0, whether a drop was taken, refused or never came,
// so a caller has to read the output.
int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::cerr << "usage: vexa_strict_drop_target <x> <y> <seconds>" << std::endl;
        return 2;
    }

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::cerr << "no X display" << std::endl;
        return 2;
    }
    const Atoms atoms (display);
    const auto screen = DefaultScreen (display);
    const auto window = XCreateSimpleWindow (display, RootWindow (display, screen), std::atoi (argv[1]), std::atoi (argv[2]), 400, 300, 0,
                                             BlackPixel (display, screen), 0x204060);
    XStoreName (display, window, "Strict drop target");
    // Format 32 properties are handed to Xlib as long, not int, whatever the size of long.
    const long version = 5, pid = (long) getpid();
    XChangeProperty (display, window, atoms.aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&version), 1);
    XChangeProperty (display, window, atoms.pid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&pid), 1);
    XSizeHints hints {};
    // Without a position hint a window manager may put the window elsewhere, and a drag aimed at
    // x, y would miss it.
    hints.flags = PPosition;
    hints.x = std::atoi (argv[1]);
    hints.y = std::atoi (argv[2]);
    XSetWMNormalHints (display, window, &hints);
    XMapWindow (display, window);
    XFlush (display);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (std::atoi (argv[3]));
    Window source = 0;
    bool accepting = false, saidOver = false;

    while (std::chrono::steady_clock::now() < deadline)
    {
        // Events may already be in Xlib's queue, where select cannot see them, so XPending is
        // asked first. The wait ends after 0.1 s so that the deadline is checked about ten times a
        // second while idle. The timeval is made anew each pass because select on Linux changes
        // it.
        if (XPending (display) == 0)
        {
            const auto fd = ConnectionNumber (display);
            fd_set readable;
            FD_ZERO (&readable);
            FD_SET (fd, &readable);
            timeval wait { 0, 100000 };
            select (fd + 1, &readable, nullptr, nullptr, &wait);
            continue;
        }
        XEvent event;
        XNextEvent (display, &event);

        if (event.type == ClientMessage)
        {
            const auto& message = event.xclient;
            if (message.message_type == atoms.enter)
            {
                source = (Window) message.data.l[0];
                accepting = offersUriList (display, atoms, message);
            }
            else if (message.message_type == atoms.position)
            {
                source = (Window) message.data.l[0];
                // Accepted (with positions as the pointer moves), for a copy.
                sendToSource (display, source, window, atoms.status, accepting ? 3 : 0, 0, 0, accepting ? (long) atoms.copy : 0);
                if (accepting && ! saidOver)
                {
                    saidOver = true;
                    std::cerr << "files dragged over" << std::endl;
                }
            }
            else if (message.message_type == atoms.leave)
            {
                accepting = false;
            }
            else if (message.message_type == atoms.drop)
            {
                source = (Window) message.data.l[0];
                // A drop without files still gets its finished message, with 0 for not accepted,
                // and the loop goes on for a later drag.
                if (! accepting)
                {
                    sendToSource (display, source, window, atoms.finished, 0, 0, 0, 0);
                    continue;
                }
                // This only asks. The owner of the selection writes the list to the received
                // property and a SelectionNotify follows. The time is the one the drop message
                // carries in l[2].
                XConvertSelection (display, atoms.selection, atoms.uriList, atoms.received, window, (Time) message.data.l[2]);
                XFlush (display);
            }
        }
        else if (event.type == SelectionNotify && event.xselection.property == atoms.received)
        {
            const auto text = readProperty (display, window, atoms.received);
            std::istringstream lines (text);
            std::vector<std::string> paths;
            std::string line, reason;
            bool refused = false;
            while (std::getline (lines, line))
            {
                // The lines of a uri-list end in CR LF and getline removes only the LF. A CR left
                // behind would be refused by pathOf as no URI character.
                if (! line.empty() && line.back() == '\r')
                    line.pop_back();
                if (line.empty() || line[0] == '#')
                    continue;
                const auto path = pathOf (line, reason);
                if (! path.has_value())
                {
                    refused = true;
                    break;
                }
                if (! std::ifstream (*path, std::ios::binary).good())
                {
                    reason = "no file to open at " + *path + " (from " + line + ")";
                    refused = true;
                    break;
                }
                // Held back until the whole list has passed, so a bad third line leaves nothing of
                // the first two on stdout.
                paths.push_back (*path);
            }
            if (! refused && paths.empty())
            {
                reason = "an empty list";
                refused = true;
            }
            // The source learns the outcome from l[1], 1 for accepted, and from l[2], the action
            // done or 0 for none. It is sent before the loop ends, while the window and the
            // display connection still exist.
            sendToSource (display, source, window, atoms.finished, refused ? 0 : 1, refused ? 0 : (long) atoms.copy, 0, 0);
            if (refused)
                std::cerr << "refused: " << reason << std::endl;
            else
                for (const auto& path : paths)
                    std::cout << path << std::endl;
            break;
        }
    }

    XDestroyWindow (display, window);
    XCloseDisplay (display);
    return 0;
}
