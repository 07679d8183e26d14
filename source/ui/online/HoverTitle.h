#pragma once

#include "ui/kit/ActionComponent.h"

namespace vexa
{

// A text label sized to its text (up to a maximum width) that lights under
// the mouse, may be underlined and writes its context help on entry. Used by
// the pack rows and the pack information panel. Message thread.
class HoverTitle : public ActionComponent,
                   public juce::SettableTooltipClient
{
public:
    HoverTitle() = default;

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    void setHelpText (const juce::String& title, const juce::String& sentence);

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    // The colour the text is drawn in for the current state.
    juce::Colour getTextColour() const;

    bool selected = false;
    bool underline = false;
    float pointHeight = 13.0f;
    int maxWidth = 0;

    static constexpr int height = 20;

private:
    juce::String text, helpTitle, helpText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverTitle)
};

} // namespace vexa
