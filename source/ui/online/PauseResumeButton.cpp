/*
 * Draws one of two signs from the paused flag: two bars while running, a triangle while paused.
 * Changing the flag only repaints; acting on a click is left to the button's owner.
 */
#include "ui/online/PauseResumeButton.h"

namespace vexa
{

// playPath is parsed from playPathData, so that member must stay declared before it.
PauseResumeButton::PauseResumeButton()
    : juce::Button ("Pause"),
      playPath (juce::Drawable::parseSVGPath (playPathData))
{
    setButtonText (TRANS ("Pause"));
}

void PauseResumeButton::setPaused (bool shouldBePaused)
{
    paused = shouldBePaused;
    setButtonText (paused ? TRANS ("Resume") : TRANS ("Pause"));
    repaint();
}

void PauseResumeButton::togglePaused()
{
    paused = ! paused;
    repaint();
}

void PauseResumeButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setColour (juce::Colour (highlighted ? overColour : normalColour));
    const auto bounds = getLocalBounds().toFloat();

    if (paused)
    {
        g.fillPath (playPath, playPath.getTransformToScaleToFit (bounds, false));
        return;
    }

    // At a width of 12 each bar takes 0.33 * 12 = 3.96, leaving a gap of 4.08.
    const auto bar = barWidth * bounds.getWidth();
    g.fillRoundedRectangle (0.0f, 0.0f, bar, bounds.getHeight(), barCorner);
    g.fillRoundedRectangle (bounds.getWidth() - bar, 0.0f, bar, bounds.getHeight(), barCorner);
}

} // namespace vexa
