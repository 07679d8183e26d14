#pragma once

#include "support/DesktopWindow.h"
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
    putOnDesktop (window, juce::ComponentPeer::windowIsTemporary);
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

// Lays the counter over `area` of `parent`, lets `window` draw what its opening
// left pending, and starts the count from nothing; false if nothing under the
// counter was ever drawn, so a later count of 0 would prove nothing.
inline bool coverAndSettle (PaintCounter& counter, juce::Component& parent, juce::Rectangle<int> area,
                            juce::Component& window)
{
    parent.addAndMakeVisible (counter);
    counter.setBounds (area);
    for (int i = 0; i < 3; ++i)
        paintPendingAreas (window);
    const bool drawn = counter.paints > 0;
    counter.paints = 0;
    return drawn;
}

} // namespace vexa::test
