/*
 * Draws and measures menu items by passing both jobs past the immediate base class, while the menu
 * colour goes to that base through the constructor. Neither override adds anything of its own.
 */
#include "ui/shell/EditKeyMenuLookAndFeel.h"

namespace vexa
{

EditKeyMenuLookAndFeel::EditKeyMenuLookAndFeel (juce::Colour menuColour)
    : EditMenuLookAndFeel (menuColour, false)
{
}

void EditKeyMenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                                bool hasSubMenu, const juce::String& text,
                                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                                const juce::Colour* textColour)
{
    // The qualified name skips any override in EditMenuLookAndFeel; an unqualified call would come
    // straight back here and recurse without end.
    VexaLookAndFeel::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                        shortcutKeyText, icon, textColour);
}

void EditKeyMenuLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator,
                                                        int standardMenuItemHeight, int& idealWidth,
                                                        int& idealHeight)
{
    getFrameworkPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

} // namespace vexa
