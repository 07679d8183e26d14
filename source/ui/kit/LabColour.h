#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vexa
{

// A colour in CIE XYZ, on the scale where the D65 white point is
// (95.047, 100, 108.883).
struct XyzColour
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float alpha = 1.0f;
};

// A colour in CIE 1976 L*a*b* (D65), so a shade can move its lightness alone
// and keep hue and chroma. Plain value; any thread.
struct LabColour
{
    float l = 0.0f, a = 0.0f, b = 0.0f;
    float alpha = 1.0f;

    // A copy with L moved by 100 x amount, clamped to 0..100.
    LabColour withLightnessChange (float amount) const;
};

LabColour colourToLab (juce::Colour colour);
LabColour xyzToLab (const XyzColour& xyz);
XyzColour labToXyz (const LabColour& lab);
juce::Colour labToColour (const LabColour& lab);

} // namespace vexa
