#pragma once

#include "support/TestHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa::test
{

// A transparent layer over everything that counts how often any part of the
// window under it is drawn again.
struct PaintCounter : juce::Component
{
    int paints = 0;
    PaintCounter()
    {
        setInterceptsMouseClicks (false, false);
        setAlwaysOnTop (true);
    }
    void paint (juce::Graphics&) override { ++paints; }
};

// The window shown on the desktop, as the user sees it, for counting its paints.
inline void showOnDesktop (juce::Component& window)
{
    window.setTopLeftPosition (0, 0);
    window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    window.setVisible (true);
}

// What was posted is delivered and the window paints what it was asked to.
inline void paintPendingAreas (juce::Component& window)
{
    flushMessages();
    if (auto* peer = window.getPeer())
        peer->performAnyPendingRepaintsNow();
    runMessageLoopUntil ([]
                         { return false; },
                         30);
}

} // namespace vexa::test
