// The test framework first: the window system's declarations that follow define names it uses.
#include <gtest/gtest.h>

#include "support/TestHelpers.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include "support/DesktopWindow.h"

#include <dlfcn.h>
#include <memory>
#include <vector>

namespace vexa
{
namespace
{
// A window manager makes its WM_STATE atom before any client starts; the
// framework looks the atom up once, at its start. With no manager on the test
// display the atom is made here, before the framework starts, on a connection
// left open (the server would forget it when its last client goes).
const bool wmStateAtomMade = []
{
    auto* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;
    using Open = ::Display* (*) (const char*);
    using Intern = ::Atom (*) (::Display*, const char*, int);
    auto open = (Open) dlsym (library, "XOpenDisplay");
    auto intern = (Intern) dlsym (library, "XInternAtom");
    auto* connection = open != nullptr && intern != nullptr ? open (nullptr) : nullptr;
    return connection != nullptr && intern (connection, "WM_STATE", 0) != 0;
}();
} // namespace

// Every child of a showing window that moves or resizes asks whether the
// window is minimised. A table of moving cells must not wait for the X server
// once per cell; the answer still follows the window manager's state.
TEST (WindowMinimisedState, MovingChildrenOfAShowingWindowAsksTheServerNothingAndTheStateFollowsTheWindowManager)
{
    auto* system = juce::XWindowSystem::getInstance();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        GTEST_SKIP() << "no X display";

    juce::Component window;
    std::vector<std::unique_ptr<juce::Component>> cells;
    for (int i = 0; i < 50; ++i)
    {
        cells.push_back (std::make_unique<juce::Component>());
        window.addAndMakeVisible (*cells.back());
        cells.back()->setBounds (0, i * 4, 10, 4);
    }
    window.setBounds (100, 100, 300, 220);
    ASSERT_TRUE (test::showTemporaryWindow (window));
    auto* peer = window.getPeer();
    ASSERT_FALSE (peer->isMinimised());

    const auto requestsWhile = [display] (auto&& work)
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        const auto before = NextRequest (display);
        work();
        return (long) (NextRequest (display) - before);
    };
    const auto moved = requestsWhile ([&]
                                      {
        for (int round = 1; round <= 4; ++round)
            for (auto& cell : cells)
                cell->setBounds (cell->getX() + 1, cell->getY(), 10 + round, 4); });
    EXPECT_EQ (moved, 0) << "requests made while 200 children moved";

    // As a window manager iconifies the window and restores it.
    ASSERT_TRUE (wmStateAtomMade);
    ASSERT_NE (system->getAtoms().state, (::Atom) None);
    auto* x11 = juce::X11Symbols::getInstance();
    auto* manager = x11->xOpenDisplay (nullptr);
    ASSERT_NE (manager, nullptr);
    const auto handle = (::Window) peer->getNativeHandle();
    const auto wmState = x11->xInternAtom (manager, "WM_STATE", False);
    const auto setState = [&] (long state)
    {
        long data[2] = { state, 0 };
        x11->xChangeProperty (manager, handle, wmState, wmState, 32, PropModeReplace, (unsigned char*) data, 2);
        x11->xSync (manager, False);
    };
    setState (IconicState);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return peer->isMinimised(); }, 10000)) << "iconified";
    EXPECT_FALSE (window.isShowing());
    setState (NormalState);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return ! peer->isMinimised(); }, 10000)) << "restored";
    EXPECT_TRUE (window.isShowing());
    x11->xCloseDisplay (manager);
    window.removeFromDesktop();
}

} // namespace vexa
