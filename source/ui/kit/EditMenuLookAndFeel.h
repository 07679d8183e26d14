#pragma once

#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

// The coloured edit menus of one sample (blue) and of a multi-selection
// (magenta): solid background, white text, compact items. The view that shows
// such a menu owns this for as long as the menu can be shown. Message thread.
class EditMenuLookAndFeel : public VexaLookAndFeel
{
public:
    EditMenuLookAndFeel (juce::Colour menuColour, bool leaveRoomForArrow);

    juce::Colour getMenuColour() const { return menuColour; }

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;

    // Items of one or two characters (pitch names) start here, not at the
    // item's inset, in menus narrow enough for the inset to differ.
    static constexpr int shortItemLeft = 6;

protected:
    // The quantise and key menus keep the common item drawing and the
    // framework's item sizes instead of the compact ones.
    enum class Items
    {
        compact,
        common
    };
    EditMenuLookAndFeel (juce::Colour menuColour, bool leaveRoomForArrow, Items items);

private:
    const juce::Colour menuColour;
    const bool leaveRoomForArrow;
    const Items items;
};

} // namespace vexa
