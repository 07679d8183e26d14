/*
 * Draws a rounded chip with an icon, a translated label and a cross as a child component.
 * setCallback stores one action twice, for the cross and for the chip body, and mouseUp runs the
 * body's copy. Disabling the chip fades it and hides the cross, which leaves the body as the one
 * place that can still respond.
 */
#include "ui/browser/FixedFilterChip.h"

#include "ui/kit/Icons.h"
#include "ui/kit/Palette.h"

namespace vexa
{

FixedFilterChip::FixedFilterChip (const juce::String& iconName, const juce::String& text, int width, bool crossLitWithChip)
    : chipWidth (width)
{
    setArtwork (iconName, text, width);
    cross.highlightWithParent = crossLitWithChip;
    // Looks the action up at click time, so setCallback may come later or replace it.
    cross.onClick = [this]
    {
        if (onCrossClick != nullptr)
            onCrossClick();
    };
    addAndMakeVisible (cross);
}

FixedFilterChip::~FixedFilterChip() = default;

void FixedFilterChip::setCallback (std::function<void()> action)
{
    // Copied first and moved second: the other way round, the cross would get an emptied function.
    onCrossClick = action;
    onChipClick = std::move (action);
}

void FixedFilterChip::setTexts (const juce::String& tooltip, const juce::String& title, const juce::String& text)
{
    setTooltip (TRANS (tooltip));
    helpTitle = title;
    helpText = text;
    hasHelp = title.isNotEmpty();
}

void FixedFilterChip::setArtwork (const juce::String& iconName, const juce::String& text, int width)
{
    icon = Icons::create (iconName, juce::Colour (Palette::grey99));
    label = text;
    chipWidth = width;
    repaint();
}

void FixedFilterChip::paint (juce::Graphics& g)
{
    // With a chipWidth of 100 and enough room, the label runs from x = 23 to 81, between the icon
    // and the cross.
    const auto area = juce::Rectangle<float> (0.0f, 2.25f, (float) juce::jmin (getWidth(), chipWidth), 21.5f);
    g.setColour (juce::Colour (Palette::lighter));
    g.fillRoundedRectangle (area.reduced (1.0f, 0.0f), 2.0f);
    if (icon != nullptr)
        icon->drawWithin (g, { 7.0f, 7.0f, 12.0f, 12.0f }, juce::RectanglePlacement::centred, 1.0f);
    g.setColour (juce::Colour (Palette::grey99));
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    g.drawText (TRANS (label), area.withTrimmedLeft (23.0f).withTrimmedRight (19.0f), juce::Justification::centredLeft, true);
}

void FixedFilterChip::resized()
{
    cross.setBounds (getWidth() - 17, 10, 7, 7);
}

void FixedFilterChip::mouseEnter (const juce::MouseEvent&)
{
    if (hasHelp)
        showHelp (helpTitle, helpText);
    // The cross may be lit along with the chip, so it is redrawn on entering and on leaving.
    cross.repaint();
}

void FixedFilterChip::mouseExit (const juce::MouseEvent&)
{
    cross.repaint();
    if (hasHelp)
        clearHelp();
}

void FixedFilterChip::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && (isEnabled() || clickableWhileDisabled) && onChipClick != nullptr)
        onChipClick();
}

void FixedFilterChip::enablementChanged()
{
    setAlpha (isEnabled() ? 1.0f : 0.5f);
    cross.setVisible (isEnabled());
}

} // namespace vexa
