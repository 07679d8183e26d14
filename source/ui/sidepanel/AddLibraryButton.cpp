/*
 * Draws a button whose outline, plus sign and text share one colour, worked out at each paint from
 * the pointer and the Shift key.
 */
#include "ui/sidepanel/AddLibraryButton.h"

namespace vexa
{

AddLibraryButton::AddLibraryButton()
    : LeftClickOnly<juce::Button> ("Add Library")
{
    setTooltip (TRANS ("Add a new library location"));
}

juce::Colour AddLibraryButton::currentColour() const
{
    if (! isOver())
        return juce::Colours::white;
    // Read now: the key may have changed since the last event.
    const auto shift = juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown();
    return juce::Colour (shift ? shiftColour : overColour);
}

void AddLibraryButton::paintButton (juce::Graphics& g, bool, bool)
{
    // The inset of one pixel keeps the outline, which straddles the box's edge, from being
    // clipped.
    const auto box = juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f);
    g.setColour (juce::Colour (fillColour));
    g.fillRoundedRectangle (box, 2.0f);

    g.setColour (currentColour());
    g.drawRoundedRectangle (box, 2.0f, 1.0f);
    g.fillRect (8, 11, 8, 2);
    g.fillRect (11, 8, 2, 8);
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    g.drawText (TRANS ("ADD LIBRARY"), 22, 3, 81, 20, juce::Justification::centredLeft, false);
}

void AddLibraryButton::mouseMove (const juce::MouseEvent& e)
{
    // Moving inside the button leaves its over state as it was, so without this repaint a change
    // of Shift would not show.
    LeftClickOnly<juce::Button>::mouseMove (e);
    repaint();
}

} // namespace vexa
