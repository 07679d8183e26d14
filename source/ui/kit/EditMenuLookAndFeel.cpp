/*
 * Paints popup menus and call-out boxes in one colour given at construction. The item style, also
 * fixed then, decides who draws and measures the items: common items are passed on to the base
 * classes, compact ones are handled here with tight margins. Drawing and measuring both test that
 * style, so a change to one branch usually needs its match in the other.
 */
#include "ui/kit/EditMenuLookAndFeel.h"

#include "ui/kit/Palette.h"

#include <cmath>

namespace vexa
{
namespace
{
    constexpr float menuCornerRadius = 2.5f;
}

EditMenuLookAndFeel::EditMenuLookAndFeel (juce::Colour colour, bool arrowRoom)
    : EditMenuLookAndFeel (colour, arrowRoom, Items::compact)
{
}

EditMenuLookAndFeel::EditMenuLookAndFeel (juce::Colour colour, bool arrowRoom, Items itemsToDraw)
    : menuColour (colour),
      leaveRoomForArrow (arrowRoom),
      items (itemsToDraw)
{
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (Palette::veilBlack));
    setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (Palette::lighter));
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (Palette::darker));
}

void EditMenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The side insets make room for the outline, which is centred on the edge: in a menu 100 px
    // wide the area runs from 1 to 99 and the outline from 0.5 to 99.5.
    const juce::Rectangle<float> area (1.0f, 0.0f, (float) width - 2.0f, (float) height);
    g.setColour (menuColour);
    g.fillRoundedRectangle (area, menuCornerRadius);
    g.drawRoundedRectangle (area, menuCornerRadius, 1.0f);
}

void EditMenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                             bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                             const juce::String& text, const juce::String& shortcutKeyText,
                                             const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (items == Items::common)
    {
        VexaLookAndFeel::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                            shortcutKeyText, icon, textColourToUse);
        return;
    }

    if (isSeparator)
        return;

    auto colour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        // The highlight colour wins even over a colour the item brought along.
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    // A twentieth of the width, at most 5 px: an item 60 px wide gets 3, one of 100 px or more
    // gets 5.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);
    auto font = getPopupMenuFont();
    // Keeps the font to the row: a 28 px item leaves 26 here, so the font is at most 20 high.
    if (font.getHeight() > (float) r.getHeight() / 1.3f)
        font.setHeight ((float) r.getHeight() / 1.3f);

    if (hasSubMenu)
    {
        auto arrowArea = r.toFloat();
        drawSubMenuArrow (g, arrowArea, font, colour);
        // Read back, so the text keeps to whatever area the arrow call leaves.
        r = arrowArea.toNearestInt();
    }

    // In a 60 px item at x = 0 the inset is 1 + 3 = 4, so a short text moves right to 6. From 100
    // px on the inset is 1 + 5 = 6 and nothing moves.
    if (text.length() < 3)
        r = { shortItemLeft, r.getY(), r.getWidth(), r.getHeight() };

    g.setColour (colour);
    g.setFont (font);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);
}

void EditMenuLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                     int standardMenuItemHeight, int& idealWidth, int& idealHeight)
{
    if (items == Items::common)
    {
        // Named by class, so the framework's sizes apply whatever VexaLookAndFeel does.
        LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
        return;
    }

    if (isSeparator)
    {
        idealWidth = 50;
        // A tenth of the row: 2 px for 20 px items.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 10 : 10;
        return;
    }

    auto font = getPopupMenuFont();
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);
    // Without a standard height the row follows the font: 20 gives 26.
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : juce::roundToInt (font.getHeight() * 1.3f);
    const auto arrowRoom = leaveRoomForArrow ? 0.6f * font.getAscent() : 0.0f;
    // No side margin is added: a text 40.2 px wide with an ascent of 15 gives 41, or 41 + 9 = 50
    // with arrow room.
    idealWidth = (int) (std::ceil (font.getStringWidthFloat (text)) + arrowRoom);
}

void EditMenuLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path&,
                                                    juce::Image&)
{
    g.setColour (menuColour);
    // The outline path is ignored, so the box is a plain rounded rectangle without a pointer.
    g.fillRoundedRectangle (box.getLocalBounds().toFloat(), 2.0f);
}

} // namespace vexa
