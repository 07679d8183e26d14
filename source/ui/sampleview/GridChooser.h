#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"

#include <functional>

namespace vexa
{

// "1/4T" and a chevron: the selected sample's snap setting, chosen from the
// snap menu on a click. Message thread.
class GridChooser : public ActionComponent,
                    public juce::SettableTooltipClient
{
public:
    GridChooser();

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    // The label of a snap setting 0 to 16 ("Off", "Zero", "1/1" ... "1/16D");
    // empty for any other value.
    static juce::String labelFor (int snapSetting);
    // The setting shown now (0 without a controller).
    int getSetting() const;

    // The menu is shown synchronously at the mouse; tests replace it.
    std::function<int (const juce::PopupMenu&)> showMenu;

    static constexpr juce::uint32 textColour = Palette::white, chevronColour = Palette::grey99, chevronOverColour = Palette::white;
};

} // namespace vexa
