#pragma once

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

} // namespace vexa::test
