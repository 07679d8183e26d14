/*
 * Draws one selectable tab and reports clicks through onClick without changing its own selected
 * state. The owner decides what is selected, calls setSelected and then repaints, since the setter
 * does not redraw.
 */
#include "ui/sidepanel/TagTypeSelector.h"

#include "state/TagNode.h"
#include "ui/kit/Palette.h"

namespace vexa
{

TagTypeSelector::TagTypeSelector (int tagType)
    : type (tagType)
{
    // Needed for the white hover colour in paint, which would otherwise not follow the mouse.
    setRepaintsOnMouseActivity (true);
}

// A type other than genre or label reads as TAG, matching the last branch of the bar colours in
// paint.
juce::String TagTypeSelector::getText() const
{
    if (type == TagNode::genreTag)
        return "GENRE";
    if (type == TagNode::labelTag)
        return "LABEL";
    return "TAG";
}

void TagTypeSelector::paint (juce::Graphics& g)
{
    g.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayRegular, EmbeddedFonts::smallPointHeight));
    auto colour = selected ? juce::Colour (Palette::grey99) : juce::Colour (Palette::dimGrey);
    // Hovering changes the text of an unselected tab only; the bar keeps its dim colour.
    if (! selected && isMouseOver (true))
        colour = juce::Colours::white;
    g.setColour (colour);
    g.drawText (getText(), 8, 0, getWidth() - 8, getHeight(), juce::Justification::centredLeft, true);

    juce::Colour bar;
    if (type == TagNode::genreTag)
        bar = selected ? juce::Colour (Palette::violet) : juce::Colour (Palette::violetDim);
    else if (type == TagNode::labelTag)
        bar = selected ? juce::Colour (Palette::success) : juce::Colour (Palette::successDim);
    else
        bar = selected ? juce::Colours::white : juce::Colour (Palette::dimGrey);
    g.setColour (bar);
    g.fillRect (0, 0, 3, getHeight());
}

void TagTypeSelector::mouseEnter (const juce::MouseEvent&)
{
    showHelp (helpTitle, helpText);
}

void TagTypeSelector::mouseExit (const juce::MouseEvent&)
{
    clearHelp();
}

void TagTypeSelector::mouseUp (const juce::MouseEvent& e)
{
    // The callback is optional, so it is tested before the call.
    if (e.mods.isLeftButtonDown() && onClick != nullptr)
        onClick();
}

} // namespace vexa
