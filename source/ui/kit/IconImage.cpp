#include "ui/kit/IconImage.h"

#include <cmath>

namespace vexa
{

IconImage::IconImage (std::unique_ptr<juce::Drawable> d)
    : drawable (std::move (d))
{
}

void IconImage::setDrawable (std::unique_ptr<juce::Drawable> d)
{
    drawable = std::move (d);
    image = {};
}

void IconImage::drawWithin (juce::Graphics& g, juce::Rectangle<float> area, juce::RectanglePlacement placement)
{
    if (drawable == nullptr || area.isEmpty())
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // At a scale that isn't whole, a logical pixel can start within a physical
    // one, where an image would be resampled and blurred: the paths are filled.
    if (scale != std::floor (scale))
    {
        drawable->drawWithin (g, area, placement, 1.0f);
        return;
    }

    // Made in whole pixels from the area's corner, so the image lands on the
    // same pixels the paths would have covered.
    const auto origin = juce::Point<float> (std::floor (area.getX()), std::floor (area.getY()));
    const auto within = area - origin;

    if (! image.isValid() || madeFor != within || madeForPlacement != placement.getFlags() || madeForScale != scale)
    {
        const auto width = juce::roundToInt (std::ceil (within.getRight() * scale));
        const auto height = juce::roundToInt (std::ceil (within.getBottom() * scale));

        if (width <= 0 || height <= 0)
            return;

        image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics ig (image);
        ig.addTransform (juce::AffineTransform::scale (scale));
        drawable->drawWithin (ig, within, placement, 1.0f);
        madeFor = within;
        madeForPlacement = placement.getFlags();
        madeForScale = scale;
    }

    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale).translated (origin));
}

} // namespace vexa
