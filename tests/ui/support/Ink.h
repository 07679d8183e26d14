#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace vexa::test
{

// The opaque pixels of each colour an image holds.
inline std::map<juce::uint32, int> inkOf (const juce::Image& image)
{
    std::map<juce::uint32, int> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt (x, y); c.getAlpha() == 0xff)
                ++ink[c.getARGB()];
    return ink;
}

// The colour most opaque pixels have (0 when none is opaque).
inline juce::uint32 mainInk (const juce::Image& image)
{
    juce::uint32 colour = 0;
    int most = 0;
    for (const auto& [c, count] : inkOf (image))
        if (count > most)
        {
            colour = c;
            most = count;
        }
    return colour;
}

inline juce::Image snapshotOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

} // namespace vexa::test
