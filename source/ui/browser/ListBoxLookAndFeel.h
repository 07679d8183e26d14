#pragma once

#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

// The look of the search bar's drop-down lists: a faint blue list, a white
// outline and a slim rounded scrollbar thumb. Message thread.
class ListBoxLookAndFeel : public VexaLookAndFeel
{
public:
    ListBoxLookAndFeel();

    void setScrollbarWidth (int width) noexcept { scrollbarWidth = width; }
    void setThumbInset (int inset) noexcept { thumbInset = inset; }

    int getDefaultScrollbarWidth() override { return scrollbarWidth; }
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;

private:
    int scrollbarWidth = 20, thumbInset = 12;
};

} // namespace vexa
