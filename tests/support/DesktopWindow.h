#pragma once

#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace vexa::test
{

// Every test that puts a window on the display puts it there through this.
// The tests share one X server, where a window of another test process can
// take the keyboard focus (and a field that loses it closes its list): ctest
// runs the tests that show windows one at a time, and a test run outside that
// lock says so rather than failing now and then.
inline void putOnDesktop (juce::Component& window, int styleFlags)
{
    if (std::getenv ("VEXA_DESKTOP_UNLOCKED") != nullptr)
        ADD_FAILURE() << "this test shows a window but runs beside others that do: "
                         "add its suite to the desktop suites in tests/CMakeLists.txt";
    window.addToDesktop (styleFlags);
}

// A window of its own on the display, shown, with time for its mapping and
// first paint to be answered; false when it never showed.
inline bool showTemporaryWindow (juce::Component& window, int settleMs = 200)
{
    putOnDesktop (window, juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
    if (! runMessageLoopUntil ([&] { return window.getPeer() != nullptr && window.isShowing(); }, 30000))
        return false;
    runMessageLoopUntil ([] { return false; }, settleMs);
    return true;
}

} // namespace vexa::test
