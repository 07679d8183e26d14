/*
 * Converts colours between 8-bit sRGB and L*a*b*, by way of XYZ in both directions. colourToLab
 * and labToColour run the whole path, with xyzToLab and labToXyz as their inner halves. Each curve
 * and its inverse switch formula at the same point, so a colour taken there and back lands close
 * to where it began. XYZ is on a 0 to 100 scale, whereas linearToSrgb takes 0 to 1.
 */
#include "ui/kit/LabColour.h"

#include <cmath>

namespace vexa
{
namespace
{
    constexpr float whiteX = 95.047f, whiteY = 100.0f, whiteZ = 108.883f;
    constexpr float labEpsilon = 0.008856f;
    constexpr float labSlope = 7.787f;
    constexpr float labOffset = 0.13793103f; // 16 / 116

    float srgbToLinear (juce::uint8 channel)
    {
        const auto c = (float) channel / 255.0f;
        return (c > 0.04045f ? std::pow ((c + 0.055f) / 1.055f, 2.4f) : c / 12.92f) * 100.0f;
    }

    float linearToSrgb (float v)
    {
        return v > 0.0031308f ? 1.055f * std::pow (v, 1.0f / 2.4f) - 0.055f : 12.92f * v;
    }

    float labForward (float t)
    {
        // The two pieces meet at the switch: the cube root of 0.008856 and 7.787 x 0.008856 +
        // 0.1379 are both about 0.2069.
        return t > labEpsilon ? std::cbrt (t) : labSlope * t + labOffset;
    }

    float labInverse (float f)
    {
        const auto cube = f * f * f;
        return cube > labEpsilon ? cube : (f - labOffset) / labSlope;
    }
} // namespace

LabColour LabColour::withLightnessChange (float amount) const
{
    auto copy = *this;
    // The clamp loses the excess: 95 raised by 0.1 is 100, and lowered by 0.1 again it is 90.
    copy.l = juce::jlimit (0.0f, 100.0f, l + 100.0f * amount);
    return copy;
}

LabColour colourToLab (juce::Colour colour)
{
    const auto r = srgbToLinear (colour.getRed());
    const auto g = srgbToLinear (colour.getGreen());
    const auto b = srgbToLinear (colour.getBlue());

    XyzColour xyz;
    xyz.x = 0.4124f * r + 0.3576f * g + 0.1805f * b;
    xyz.y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
    xyz.z = 0.0193f * r + 0.1192f * g + 0.9505f * b;
    xyz.alpha = (float) colour.getAlpha() / 255.0f;
    return xyzToLab (xyz);
}

LabColour xyzToLab (const XyzColour& xyz)
{
    const auto fx = labForward (xyz.x / whiteX);
    const auto fy = labForward (xyz.y / whiteY);
    const auto fz = labForward (xyz.z / whiteZ);
    return { 116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz), xyz.alpha };
}

XyzColour labToXyz (const LabColour& lab)
{
    const auto fy = (lab.l + 16.0f) / 116.0f;
    const auto fx = lab.a / 500.0f + fy;
    const auto fz = fy - lab.b / 200.0f;
    return { whiteX * labInverse (fx), whiteY * labInverse (fy), whiteZ * labInverse (fz), lab.alpha };
}

juce::Colour labToColour (const LabColour& lab)
{
    const auto xyz = labToXyz (lab);
    const auto x = xyz.x / 100.0f, y = xyz.y / 100.0f, z = xyz.z / 100.0f;
    const auto r = 3.2406f * x - 1.5372f * y - 0.4986f * z;
    const auto g = -0.9689f * x + 1.8758f * y + 0.0415f * z;
    const auto b = 0.0557f * x - 0.204f * y + 1.057f * z;
    // A Lab colour outside sRGB gives components below 0 or above 1, which fromFloatRGBA clamps. A
    // negative one takes linearToSrgb's straight branch, so pow never sees it.
    return juce::Colour::fromFloatRGBA (linearToSrgb (r), linearToSrgb (g), linearToSrgb (b), lab.alpha);
}

} // namespace vexa
