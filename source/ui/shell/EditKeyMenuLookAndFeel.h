#pragma once

#include "ui/shell/EditMenuLookAndFeel.h"

namespace vexa
{

// The key edit menu of one sample: the edit menus' background and call-out,
// with the common item drawing and the framework's item sizes. Message thread.
class EditKeyMenuLookAndFeel : public EditMenuLookAndFeel
{
public:
    explicit EditKeyMenuLookAndFeel (juce::Colour menuColour);

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
};

} // namespace vexa
