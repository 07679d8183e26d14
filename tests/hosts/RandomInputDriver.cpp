// Drives a real window with a seeded stream of random input through the X
// server's test extension (the way xdotool does): clicks, double clicks,
// drags, wheel turns, the key map's keys and random text, all inside the
// window's content. After every event it asks the window's process whether it
// still answers: a drag-and-drop enter sent to the window must
// bring back the status reply the toolkit sends from its message thread.
//
// Usage: vexa_random_input <window id> <seed> <events> [answer ms, default 2000] [top margin, default 30]
// Prints a line every 500 events, each event answered in a second or more
// (or half the time allowed), and the slowest answer with its event; on a failure the
// seed and the event's number, so the run can be replayed.
// Exit: 0 every event answered; 1 an event not answered in time (a hang);
// 3 the window went away (a crash or a close); 2 usage.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace
{

bool windowGone = false;

int onXError (Display*, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        windowGone = true;
    return 0;
}

// The default key map's keys (name and modifiers), and the keys a user
// presses anyway.
const char* const mappedKeys[] = {
    "Left", "shift+Left", "Down", "Up", "Right", "f", "ctrl+alt+f", "t", "l", "F2", "shift+a", "F1", "r", "ctrl+r",
    "a", "shift+F10", "m", "shift+m", "ctrl+Right", "ctrl+Left", "ctrl+Down", "comma", "period", "slash", "apostrophe",
    "ctrl+F7", "alt+F7", "ctrl+l", "ctrl+shift+l", "ctrl+0", "ctrl+1", "ctrl+2", "shift+s", "ctrl+BackSpace",
    "alt+Right", "shift+f", "shift+r", "h", "space", "Escape", "Return", "Tab", "shift+Tab", "BackSpace", "Delete",
    "Home", "End", "Prior", "Next", "ctrl+a", "ctrl+c", "ctrl+v", "ctrl+z", "shift+Down", "shift+Up",
};

class Driver
{
public:
    Driver (Display* d, Window w, std::uint32_t seed, int answerMs, int topMargin)
        : display (d), window (w), random (seed), answerMs (answerMs), topMargin (topMargin)
    {
        const auto root = DefaultRootWindow (display);
        XSetWindowAttributes attributes {};
        probe = XCreateWindow (display, root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &attributes);
        xdndEnter = XInternAtom (display, "XdndEnter", False);
        xdndStatus = XInternAtom (display, "XdndStatus", False);
        xdndLeave = XInternAtom (display, "XdndLeave", False);
        // A type no window accepts: the probe never becomes a drop.
        probeType = XInternAtom (display, "application/x-vexa-liveness-probe", False);
    }

    ~Driver()
    {
        releaseAll();
        XDestroyWindow (display, probe);
        XSync (display, False);
    }

    // One random event; false when the window is gone.
    bool step()
    {
        if (! updateGeometry())
            return false;

        const auto pick = uniform (0, 99);
        described.clear();

        if (pick < 30)
            click (1, uniform (0, 19) == 0 ? 2 : 1);
        else if (pick < 38)
            click (3, 1);
        else if (pick < 50)
            drag();
        else if (pick < 60)
            wheel();
        else if (pick < 85)
            key (mappedKeys[uniform (0, (int) (sizeof (mappedKeys) / sizeof (mappedKeys[0])) - 1)]);
        else if (pick < 95)
            text();
        else
            move (randomPoint(), "move");

        XSync (display, False);
        return ! windowGone;
    }

    // How long the window took to answer, in ms; -1 when it did not in time.
    int ping()
    {
        // An answer left over from an earlier probe must not count for this one.
        XSync (display, False);

        while (XPending (display) > 0)
        {
            XEvent stale;
            XNextEvent (display, &stale);
        }

        // The enter alone brings one status back (the toolkit treats it as the
        // first position too).
        const auto start = std::chrono::steady_clock::now();
        auto message = clientMessage (xdndEnter);
        message.xclient.data.l[1] = 3L << 24;
        message.xclient.data.l[2] = (long) probeType;
        send (message);
        XFlush (display);

        auto answered = false;

        while (! answered && ! windowGone)
        {
            const auto waited = elapsedMs (start);

            if (waited >= answerMs)
                break;

            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);

                if (event.type == ClientMessage && event.xclient.message_type == xdndStatus)
                    answered = true;
            }

            if (! answered)
            {
                pollfd connection { ConnectionNumber (display), POLLIN, 0 };
                poll (&connection, 1, std::max (1, std::min (50, answerMs - waited)));
            }
        }

        send (clientMessage (xdndLeave));
        XSync (display, False);
        return answered ? elapsedMs (start) : -1;
    }

    // The last event, as "click 1 at 310,420" (window coordinates), for a slow answer's report.
    const std::string& lastEvent() const noexcept { return described; }

private:
    Display* display;
    Window window;
    Window probe;
    std::mt19937 random;
    int answerMs;
    int topMargin;
    int left = 0, top = 0, width = 1, height = 1;
    Atom xdndEnter, xdndStatus, xdndLeave, probeType;
    std::string described;

    void describe (const std::string& what)
    {
        described += (described.empty() ? "" : " ") + what;
    }

    std::string at (std::pair<int, int> point) const
    {
        return std::to_string (point.first - left) + "," + std::to_string (point.second - top);
    }

    static int elapsedMs (std::chrono::steady_clock::time_point since)
    {
        return (int) std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - since)
            .count();
    }

    int uniform (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); }

    bool updateGeometry()
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, window, &attributes) == 0 || windowGone)
            return false;

        Window child;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &left, &top, &child);
        width = std::max (1, attributes.width);
        height = std::max (1, attributes.height);
        return ! windowGone;
    }

    // Inside the content, below the title bar (its close button would end the run).
    std::pair<int, int> randomPoint()
    {
        const auto margin = std::min (topMargin, height - 1);
        return { left + uniform (1, std::max (1, width - 2)), top + uniform (margin, std::max (margin, height - 2)) };
    }

    void move (std::pair<int, int> point, const char* what = nullptr)
    {
        if (what != nullptr)
            describe (std::string (what) + " to " + at (point));

        XTestFakeMotionEvent (display, DefaultScreen (display), point.first, point.second, CurrentTime);
    }

    void click (unsigned button, int count)
    {
        const auto point = randomPoint();
        describe ((count > 1 ? "double click " : "click ") + std::to_string (button) + " at " + at (point));
        move (point);

        for (int i = 0; i < count; ++i)
        {
            XTestFakeButtonEvent (display, button, True, CurrentTime);
            XTestFakeButtonEvent (display, button, False, CurrentTime);
        }
    }

    void drag()
    {
        auto from = randomPoint();
        const auto to = randomPoint();
        describe ("drag from " + at (from) + " to " + at (to));
        move (from);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        XSync (display, False);
        const auto steps = uniform (3, 10);

        for (int i = 1; i <= steps; ++i)
        {
            move ({ from.first + (to.first - from.first) * i / steps, from.second + (to.second - from.second) * i / steps });
            XSync (display, False);
        }

        XTestFakeButtonEvent (display, 1, False, CurrentTime);
    }

    void wheel()
    {
        const auto point = randomPoint();
        move (point);
        const auto shift = uniform (0, 4) == 0;

        if (shift)
            pressKey ("Shift_L", true);

        const unsigned button = uniform (0, 1) == 0 ? 4 : 5;

        const auto turns = uniform (1, 5);
        describe (std::string (shift ? "shift+" : "") + "wheel " + (button == 4 ? "up " : "down ") + std::to_string (turns)
                  + " at " + at (point));

        for (int i = turns; i > 0; --i)
        {
            XTestFakeButtonEvent (display, button, True, CurrentTime);
            XTestFakeButtonEvent (display, button, False, CurrentTime);
        }

        if (shift)
            pressKey ("Shift_L", false);
    }

    void text()
    {
        static const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789     ";
        std::string typed;

        for (int i = uniform (1, 8); i > 0; --i)
        {
            const auto c = letters[(size_t) uniform (0, (int) letters.size() - 1)];
            pressCombination (c == ' ' ? "space" : std::string (1, c));
            typed += c;
        }

        describe ("text \"" + typed + "\"");
    }

    void pressKey (const std::string& name, bool down)
    {
        const auto sym = XStringToKeysym (name.c_str());
        const auto code = sym == NoSymbol ? 0 : XKeysymToKeycode (display, sym);

        if (code != 0)
            XTestFakeKeyEvent (display, code, down ? True : False, CurrentTime);
    }

    void key (const std::string& combination)
    {
        describe ("key " + combination);
        pressCombination (combination);
    }

    // "ctrl+shift+l": modifiers down, the key, modifiers up.
    void pressCombination (const std::string& combination)
    {
        std::vector<std::string> modifiers;
        std::string rest = combination;

        for (auto plus = rest.find ('+'); plus != std::string::npos && plus + 1 < rest.size(); plus = rest.find ('+'))
        {
            const auto name = rest.substr (0, plus);
            modifiers.push_back (name == "ctrl" ? "Control_L" : name == "alt" ? "Alt_L" : "Shift_L");
            rest = rest.substr (plus + 1);
        }

        for (const auto& modifier : modifiers)
            pressKey (modifier, true);

        pressKey (rest, true);
        pressKey (rest, false);

        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            pressKey (*it, false);
    }

    void releaseAll()
    {
        for (unsigned button = 1; button <= 3; ++button)
            XTestFakeButtonEvent (display, button, False, CurrentTime);

        for (const auto* modifier : { "Control_L", "Alt_L", "Shift_L" })
            pressKey (modifier, false);
    }

    XEvent clientMessage (Atom type) const
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = window;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) probe;
        return event;
    }

    void send (XEvent event) { XSendEvent (display, window, False, NoEventMask, &event); }
};

} // namespace

int main (int argc, char** argv)
{
    if (argc < 4 || argc > 6)
    {
        std::cerr << "usage: vexa_random_input <window id> <seed> <events> [answer ms] [top margin]" << std::endl;
        return 2;
    }

    const auto window = (Window) std::strtoul (argv[1], nullptr, 0);
    const auto seed = (std::uint32_t) std::strtoul (argv[2], nullptr, 10);
    const auto events = std::atoi (argv[3]);
    const auto answerMs = argc > 4 ? std::atoi (argv[4]) : 2000;
    const auto topMargin = argc > 5 ? std::atoi (argv[5]) : 30;
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::cerr << "no X display" << std::endl;
        return 2;
    }

    int eventBase, errorBase, major, minor;

    if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
    {
        std::cerr << "the X server has no test extension" << std::endl;
        return 2;
    }

    XSetErrorHandler (onXError);
    int result = 0;
    int slowest = 0;
    std::string slowestEvent;
    long long total = 0;
    const auto start = std::chrono::steady_clock::now();

    {
        Driver driver (display, window, seed, answerMs, topMargin);

        // The start-up's own work is not the input's: the run begins once the
        // window answers at once three times running (or after a minute).
        const auto settling = std::chrono::steady_clock::now();

        for (int quick = 0; quick < 3 && std::chrono::steady_clock::now() - settling < std::chrono::minutes (1);)
        {
            const auto answer = driver.ping();
            quick = answer >= 0 && answer < 100 ? quick + 1 : 0;

            if (windowGone)
                break;
        }

        for (int i = 1; i <= events; ++i)
        {
            if (! driver.step())
            {
                std::cout << "FAIL: the window went away at event " << i << " (seed " << seed << ")" << std::endl;
                result = 3;
                break;
            }

            const auto answer = driver.ping();

            if (answer < 0)
            {
                std::cout << (windowGone ? "FAIL: the window went away at event " : "FAIL: no answer within ")
                          << (windowGone ? std::to_string (i) : std::to_string (answerMs) + " ms after event " + std::to_string (i))
                          << " (" << driver.lastEvent() << ", seed " << seed << ")" << std::endl;
                result = windowGone ? 3 : 1;
                break;
            }

            // What was slow, so it can be looked into: every answer of a second or more
            // (or half the time allowed, when that is shorter).
            if (answer >= std::min (1000, answerMs / 2))
                std::cout << "slow answer " << answer << " ms after event " << i << ": " << driver.lastEvent() << std::endl;

            if (answer > slowest)
            {
                slowest = answer;
                slowestEvent = "event " + std::to_string (i) + ": " + driver.lastEvent();
            }

            total += answer;

            if (i % 500 == 0)
                std::cout << i << " events, slowest answer " << slowest << " ms" << std::endl;
        }
    }

    const auto seconds = std::chrono::duration_cast<std::chrono::seconds> (std::chrono::steady_clock::now() - start).count();
    std::cout << "events " << events << ", seconds " << seconds << ", slowest answer " << slowest << " ms ("
              << slowestEvent << "), mean answer " << (events > 0 ? total / events : 0) << " ms, seed " << seed << std::endl;
    XCloseDisplay (display);
    return result;
}
