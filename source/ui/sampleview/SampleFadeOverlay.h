#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The light shading over a fade: the triangle above the rising (fade-in) or
// falling (fade-out) fade line. Takes no clicks. Message thread.
class SampleFadeOverlay : public juce::Component
{
public:
    explicit SampleFadeOverlay (bool isFadeIn)
        : fadeIn (isFadeIn)
    {
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics& g) override
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        juce::Path triangle;
        if (fadeIn)
            triangle.addTriangle (0.0f, 0.0f, w, 0.0f, 0.0f, h);
        else
            triangle.addTriangle (0.0f, 0.0f, w, 0.0f, w, h);
        g.fillPath (triangle);
    }

private:
    const bool fadeIn;
};

} // namespace vexa
