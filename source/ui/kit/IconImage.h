#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vexa
{

// A drawable drawn from an image of itself, made at the size, place within a
// pixel and scale it was last drawn at; at a scale that isn't a whole number
// its paths are filled as before. A table draws the same icons on every row
// of every frame; filling their paths each time cost more than the rest of
// the row's buttons. Message thread.
class IconImage
{
public:
    IconImage() = default;
    explicit IconImage (std::unique_ptr<juce::Drawable> drawable);

    void setDrawable (std::unique_ptr<juce::Drawable> drawable);
    bool isEmpty() const noexcept { return drawable == nullptr; }

    // Draws as Drawable::drawWithin does at full opacity.
    void drawWithin (juce::Graphics& g, juce::Rectangle<float> area, juce::RectanglePlacement placement);

private:
    std::unique_ptr<juce::Drawable> drawable;
    juce::Image image;
    // What the image was made for: the area's size, its offset within a
    // pixel, the placement and the context's scale.
    juce::Rectangle<float> madeFor;
    int madeForPlacement = 0;
    float madeForScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (IconImage)
};

} // namespace vexa
