#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"

namespace vexa
{

// A small rounded "+" button that runs onClick on a left release. Message thread.
class AddTagButton : public ActionComponent,
                     public juce::SettableTooltipClient
{
public:
    AddTagButton();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;
    int plusSize = 8;
    juce::String helpText, helpTitle;
    juce::Colour fillColour { Palette::mid };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddTagButton)
};

} // namespace vexa
