/*
 * Draws a group heading: an accent-coloured bar, a title chosen from the tag type, and an icon at
 * the left. The constructor fixes type, title and icon, and paint hands them to paintHeading,
 * which takes all it needs as arguments so that other headings can use it.
 */
#include "ui/kit/TagsHeading.h"

#include "state/TagNode.h"
#include "ui/kit/Icons.h"
#include "ui/kit/Palette.h"

namespace vexa
{

TagsHeading::TagsHeading (int tagType, bool isFirst)
    : icon (Icons::create ("tags_icn", juce::Colours::white)),
      first (isFirst),
      type (tagType),
      title (titleFor (tagType))
{
}

juce::String TagsHeading::titleFor (int tagType)
{
    switch (tagType)
    {
        case TagNode::genreTag:
            return "GENRES";
        case TagNode::labelTag:
            return "LABELS";
        default:
            return "TAGS";
    }
}

// Only the area's size is used; drawing starts at 0, 0 of the graphics context.
void TagsHeading::paintHeading (juce::Graphics& g, juce::Rectangle<int> area, bool first, const juce::String& title,
                                juce::Drawable* icon, const juce::Font& font)
{
    const auto w = area.getWidth(), h = area.getHeight();
    g.setColour (juce::Colour (Palette::accent));
    if (first)
    {
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 2.0f);
        // Squares off the two bottom corners that the rounded fill left open.
        g.fillRect (0, h - 5, w, 5);
    }
    else
        g.fillRect (g.getClipBounds());
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (TRANS (title), 19, 2, w - 9, h - 4, juce::Justification::centredLeft, true);
    if (icon != nullptr)
        icon->drawWithin (g, { 5.0f, 0.0f, (float) juce::jmin (w, 9), (float) h }, juce::RectanglePlacement::centred, 1.0f);
}

void TagsHeading::paint (juce::Graphics& g)
{
    paintHeading (g, getLocalBounds(), first, title, icon.get(), (*fonts)[EmbeddedFonts::signikaRegular].withHeight (16.0f));
}

} // namespace vexa
