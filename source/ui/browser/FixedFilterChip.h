#pragma once

#include "ui/kit/XButton.h"
#include "ui/kit/ActionComponent.h"

#include <functional>

namespace vexa
{

// A chip of the search field for a filter that is not a tag (favourites,
// library or folder, pack, loops or one-shots, recent files, selection):
// its artwork, a cross, and one action that both the chip and its cross
// call. Message thread.
class FixedFilterChip : public ActionComponent,
                        public juce::SettableTooltipClient
{
public:
    FixedFilterChip (const juce::String& iconName, const juce::String& label, int chipWidth, bool crossLitWithChip);
    ~FixedFilterChip() override;

    // The chip's and the cross's action.
    void setCallback (std::function<void()> action);
    void setTexts (const juce::String& tooltip, const juce::String& helpTitle, const juce::String& helpText);
    void setArtwork (const juce::String& iconName, const juce::String& label, int chipWidth);
    // The recent-files and selection chips answer a click even while greyed.
    void setClickableWhileDisabled (bool clickable) noexcept { clickableWhileDisabled = clickable; }

    virtual int getWidthNeeded() const { return chipWidth; }
    const juce::String& getLabel() const noexcept { return label; }
    const juce::String& getHelpTitle() const noexcept { return helpTitle; }
    XButton& getCross() noexcept { return cross; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;

private:
    std::function<void()> onCrossClick, onChipClick;
    XButton cross;
    std::unique_ptr<juce::Drawable> icon;
    juce::String label, helpTitle, helpText;
    int chipWidth;
    bool hasHelp = false, clickableWhileDisabled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FixedFilterChip)
};

} // namespace vexa
