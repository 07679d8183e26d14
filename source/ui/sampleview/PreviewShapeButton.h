#pragma once

#include "ui/kit/LabColour.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The play triangle or the stop square of the preview transport, coloured
// from a base colour in Lab whose lightness a pulse lifts while a quantised
// start waits. Message thread.
class PreviewShapeButton : public juce::Button
{
public:
    enum class Shape
    {
        play,
        stop
    };

    explicit PreviewShapeButton (Shape shape);

    void setBase (const LabColour& colour);
    void setPulse (float amount);
    float getPulse() const noexcept { return pulse; }
    // The colour the button is drawn in now.
    juce::Colour currentColour (bool mouseOver) const;

    void paintButton (juce::Graphics&, bool mouseOver, bool down) override;

    static constexpr juce::uint32 overColour = Palette::hover;

private:
    const Shape shape;
    juce::Path path;
    LabColour base;
    float pulse = 0.0f;
};

} // namespace vexa
