// The test framework first: the window system's declarations that follow define names it uses.
#include <gtest/gtest.h>

#include "support/TestHelpers.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "ui/editor/QueuedWindowEvents.h"
#include "support/DesktopWindow.h"

namespace vexa
{

namespace
{
struct ClickRecorder : juce::Component
{
    int downs = 0;
    void mouseDown (const juce::MouseEvent&) override { ++downs; }
};
} // namespace

// A click that reaches the connection while the message thread waits on a
// round trip (as the framework's timers poll the mouse position) is read into
// the client library's queue with the round trip's reply; the connection then
// looks idle. It must still reach the window without any further input.
TEST (QueuedWindowEvents, AClickReadOffTheConnectionByARoundTripReachesTheWindow)
{
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        GTEST_SKIP() << "no X display";

    ClickRecorder window;
    window.setBounds (120, 120, 200, 150);
    // Its mapping and first paint answered before the click.
    ASSERT_TRUE (test::showTemporaryWindow (window, 500));

    auto* x11 = juce::X11Symbols::getInstance();
    auto* other = x11->xOpenDisplay (nullptr);
    ASSERT_NE (other, nullptr);
    const auto handle = (::Window) window.getPeer()->getNativeHandle();

    for (const auto type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.display = other;
        event.xbutton.window = handle;
        event.xbutton.root = DefaultRootWindow (other);
        event.xbutton.x = 20;
        event.xbutton.y = 20;
        event.xbutton.x_root = 140;
        event.xbutton.y_root = 140;
        event.xbutton.button = Button1;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        x11->xSendEvent (other, handle, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }
    // Once the server has answered this, the click waits on the product's connection.
    x11->xSync (other, False);
    x11->xCloseDisplay (other);

    // A round trip of the kind a timer makes: its reply brings the click along.
    juce::Desktop::getInstance().getMousePosition();
    int queued = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = x11->xEventsQueued (display, QueuedAlready);
    }
    ASSERT_GT (queued, 0) << "the round trip read nothing into the queue";

    QueuedWindowEvents pump;
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return window.downs > 0; }, 10000))
        << "the click stayed in the queue";
    window.removeFromDesktop();
}

} // namespace vexa
