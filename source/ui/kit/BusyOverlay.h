#pragma once

#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// A dark veil with a spinner over a view that waits for the server. It
// animates only while visible. Message thread.
class BusyOverlay : public juce::Component,
                    public juce::Timer
{
public:
    BusyOverlay();
    ~BusyOverlay() override;

    void paint (juce::Graphics&) override;
    void visibilityChanged() override;
    void timerCallback() override;

    juce::Colour background { Palette::shadow };

    static constexpr int spinnerSize = 20;
    static constexpr int frameMs = 100;
};

} // namespace vexa
