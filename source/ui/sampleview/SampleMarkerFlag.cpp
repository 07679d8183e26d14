/*
 * Draws one marker flag and shows its help text while the mouse is over it. The constructor builds
 * a single path, mirrored for the end flag, and paint() fills it or strokes its outline. Moving
 * and switching the flag is left to its owner, through setBounds() and setFlagEnabled().
 */
#include "ui/sampleview/SampleMarkerFlag.h"

namespace vexa
{

namespace
{
    // Longer than the flag is expected to be high: the component's bounds cut the line off, so the
    // path needs no rebuilding on resize.
    constexpr float lineLength = 1500.0f;
}

SampleMarkerFlag::SampleMarkerFlag (bool isStart)
    : start (isStart)
{
    const auto w = (float) width;
    if (start)
    {
        path.addTriangle (0.0f, 0.0f, w, 0.0f, 0.0f, w);
        path.addRectangle (0.0f, 0.0f, 2.0f, lineLength);
        setTooltip (TRANS ("Drag to set sample start"));
    }
    else
    {
        path.addTriangle (0.0f, 0.0f, w, 0.0f, w, w);
        path.addRectangle (w - 2.0f, 0.0f, 2.0f, lineLength);
        setTooltip (TRANS ("Drag to set sample end, right click to disable"));
    }
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SampleMarkerFlag::setFlagEnabled (bool on)
{
    enabled = on;
    repaint();
}

void SampleMarkerFlag::paint (juce::Graphics& g)
{
    const auto over = isMouseOver();
    // The start flag ignores the enabled state and is filled in either case.
    if (start || enabled)
    {
        g.setColour (juce::Colour (over ? overColour : colour));
        g.fillPath (path);
        return;
    }
    const juce::Colour grey (disabledColour);
    constexpr float dim = 5.0f / 7.0f;
    g.setColour (over ? juce::Colour::fromFloatRGBA (grey.getFloatRed() * dim, grey.getFloatGreen() * dim, grey.getFloatBlue() * dim, 1.0f)
                      : grey);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

void SampleMarkerFlag::mouseEnter (const juce::MouseEvent&)
{
    if (start)
        showHelp (TRANS ("Playback Start"), TRANS ("Sample playback will begin from the location of the sample start flag."));
    else
        showHelp (TRANS ("Playback End"),
                  TRANS ("Sample playback will stop/loop at the location of the sample end flag.  Right click to enable/disable this flag."));
    repaint();
}

void SampleMarkerFlag::mouseExit (const juce::MouseEvent&)
{
    clearHelp();
    repaint();
}

} // namespace vexa
