#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// Text laid out and drawn as the framework's drawText and drawFittedText do,
// without their process-wide cache of layouts. That cache holds 128 layouts;
// a table paints more texts than that per frame and a scroll step paints new
// ones, so every look-up misses and only adds its cost. Message thread.
namespace UncachedText
{
    void draw (const juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, bool useEllipsesIfTooBig);

    void draw (const juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
               juce::Justification justification, bool useEllipsesIfTooBig);

    void drawFitted (const juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     juce::Justification justification, int maximumLines, float minimumHorizontalScale);
}

} // namespace vexa
