/*
 * Paints a text and an arrow or spinner on a coloured box and passes left releases to the owner's
 * callback. The setters store what the owner gives and ask for a repaint; paint reads it all
 * again. While busy, a timer does nothing but repaint, which is what makes the spinner turn.
 */
#include "ui/kit/ArrowButton.h"

#include "ui/kit/Icons.h"

namespace vexa
{
namespace
{
    constexpr int padding = 10;
    constexpr int arrowSpace = 30;
    constexpr int spinnerSize = 20;
    constexpr float cornerRadius = 2.0f;
    constexpr float disabledArrowOpacity = 0.66f;
} // namespace

ArrowButton::ArrowButton (const juce::String& tooltip)
    : arrow (Icons::create ("arrow_icn"))
{
    if (tooltip.isNotEmpty())
        setTooltip (tooltip);
}

ArrowButton::~ArrowButton()
{
    stopTimer();
}

void ArrowButton::init()
{
    arrow->replaceColour (juce::Colours::black, juce::Colours::white);
}

void ArrowButton::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void ArrowButton::setColours (juce::Colour normal, juce::Colour hover)
{
    normalColour = normal;
    hoverColour = hover;
    repaint();
}

void ArrowButton::setBusy (bool shouldBeBusy)
{
    // Busy changes the drawing and its timer alone: mouseUp still runs onClick meanwhile.
    busy = shouldBeBusy;
    if (busy)
        startTimer (frameMs);
    else
        stopTimer();
    repaint();
}

bool ArrowButton::isDisabledHere() const
{
    const auto* parent = getParentComponent();
    return ! isEnabled() || (parent != nullptr && ! parent->isEnabled());
}

void ArrowButton::paint (juce::Graphics& g)
{
    const auto disabledHere = isDisabledHere();
    g.setColour (isMouseOver() && ! disabledHere ? hoverColour : normalColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerRadius);

    const auto inner = juce::Rectangle<int> (padding, padding, juce::jmax (getWidth() - 2 * padding, 0),
                                             juce::jmax (getHeight() - 2 * padding, 0));
    // The arrow's space comes off the text's, so the two never overlap: a button 200 wide has 180
    // inside, with the text from 10 to 160 and the arrow from 160 to 190. At a width of 50 or less
    // no room is left for text.
    const auto arrowWidth = juce::jmin (inner.getWidth(), arrowSpace);
    // In that same button the spinner starts at 180 - 10 = 170 and ends at 190, level with the
    // arrow's right edge.
    if (busy)
        getLookAndFeel().drawSpinningWaitAnimation (g, juce::Colours::white, inner.getWidth() - spinnerSize / 2,
                                                    inner.getHeight() / 2, spinnerSize, spinnerSize);
    else
        arrow->drawWithin (g, inner.withTrimmedLeft (inner.getWidth() - arrowWidth).toFloat(),
                           juce::RectanglePlacement::xRight | juce::RectanglePlacement::yMid
                               | juce::RectanglePlacement::onlyReduceInSize,
                           disabledHere ? disabledArrowOpacity : 1.0f);

    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, EmbeddedFonts::smallPointHeight));
    g.setColour (juce::Colour (disabledHere ? disabledTextColour : textColour));
    g.drawText (text, padding, padding, inner.getWidth() - arrowWidth, inner.getHeight(),
                juce::Justification::centredLeft, true);
}

void ArrowButton::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void ArrowButton::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void ArrowButton::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && onClick != nullptr)
        onClick (e);
}

void ArrowButton::timerCallback()
{
    repaint();
}

} // namespace vexa
