/*
 * Draws a toast button as an outline and a label with no fill, so the toast's colour shows
 * through.
 */
#include "ui/editor/NotificationLookAndFeel.h"

namespace vexa
{

void NotificationLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                    bool shouldDrawButtonAsHighlighted, bool)
{
    // A disabled button, such as one already answered, keeps its white outline under the mouse.
    const auto hot = shouldDrawButtonAsHighlighted && button.isEnabled();
    g.setColour (hot ? juce::Colours::black : juce::Colours::white);
    // Pulled in by 1 px so the stroke, centred on its path, is not clipped.
    g.drawRoundedRectangle (button.getLocalBounds().toFloat().reduced (1.0f), 2.0f, 1.0f);
}

void NotificationLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (juce::Colours::white);
    g.setFont (getTextButtonFont (button, button.getHeight()));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

} // namespace vexa
