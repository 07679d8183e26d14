#pragma once

#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// Shows a tag's type ("Tag", "Genre", "Label") after "Type:" and, while it is
// choosable, lets a click pick another one from a menu. Message thread.
class TypeDropdown : public juce::Component
{
public:
    TypeDropdown();

    void setType (int type);
    int getType() const noexcept { return type; }
    void setChoosable (bool canChoose);
    bool isChoosable() const noexcept { return choosable; }

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void mouseUp (const juce::MouseEvent&) override;

    // Applies a menu answer: 100 tag, 101 label, 102 genre, 0 (dismissed) nothing.
    void applyMenuResult (int itemId);
    static juce::String nameOf (int type);

    static constexpr int tagItem = 100, labelItem = 101, genreItem = 102;
    static constexpr juce::uint32 labelColour = Palette::grey99;
    static constexpr juce::uint32 nameColour = Palette::hover;

private:
    int type = 0;
    bool choosable = true;
};

} // namespace vexa
