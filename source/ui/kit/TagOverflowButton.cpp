/*
 * Paints a rounded chip holding a count, with a caret child at its right end. The setters only
 * store state and ask for a repaint; the width follows the count in paint, where setSize leads to
 * resized and so moves the caret. The button also listens to its caret, so a left click on either
 * reaches mouseUp and onClick.
 */
#include "ui/kit/TagOverflowButton.h"

#include "ui/kit/Palette.h"

#include <cmath>

namespace vexa
{

TagOverflowButton::TagOverflowButton()
    : font (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f))
{
    caret.setHighlightWithParent (true);
    caret.addMouseListener (this, false);
    addAndMakeVisible (caret);
}

TagOverflowButton::~TagOverflowButton()
{
    caret.removeMouseListener (this);
}

void TagOverflowButton::setCount (int newCount)
{
    count = newCount;
    repaint();
}

void TagOverflowButton::setHighlighted (bool shouldBeHighlighted)
{
    highlighted = shouldBeHighlighted;
    repaint();
}

int TagOverflowButton::getWidthNeeded() const
{
    // A count measuring 9 gives 39: the text spans 6 to 15, the caret 21 to 31, and 8 pixels
    // remain.
    return (int) std::ceil (font.getStringWidthFloat (juce::String (count))) + 30;
}

void TagOverflowButton::paint (juce::Graphics& g)
{
    if (const auto needed = getWidthNeeded(); needed != getWidth())
        setSize (needed, getHeight());
    g.setColour (juce::Colour (highlighted ? Palette::accent : Palette::lighter));
    g.fillRoundedRectangle (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f, 2.0f);
    g.setColour (juce::Colour (highlighted ? Palette::white : Palette::grey99));
    g.setFont (font);
    const auto text = juce::String (count);
    g.drawText (text, 6, 5, (int) std::ceil (font.getStringWidthFloat (text)), getHeight() - 8,
                juce::Justification::centredLeft, false);
}

void TagOverflowButton::resized()
{
    caret.setBounds (getWidth() - 18, 9, 10, 7);
}

void TagOverflowButton::mouseExit (const juce::MouseEvent& e)
{
    // The caret's exits arrive here too, through the listener; only the button's own exit repaints
    // the caret.
    if (e.eventComponent != &caret)
        caret.repaint();
}

void TagOverflowButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && onClick != nullptr)
        onClick (e);
}

} // namespace vexa
