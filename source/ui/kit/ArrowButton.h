#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"

namespace vexa
{

// A coloured action button with its text at the left and a white arrow at
// the right, which gives way to a spinner while the action runs (sign-in).
// The owner sets the text, the colours and onClick. Message thread.
class ArrowButton : public ActionComponent,
                    public juce::SettableTooltipClient,
                    public juce::Timer
{
public:
    explicit ArrowButton (const juce::String& tooltip = {});
    ~ArrowButton() override;

    void init() override;

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    void setColours (juce::Colour normal, juce::Colour hover);
    void setBusy (bool shouldBeBusy);
    bool isBusy() const noexcept { return busy; }

    std::function<void (const juce::MouseEvent&)> onClick;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;

    static constexpr int frameMs = 66;
    static constexpr juce::uint32 textColour = Palette::white, disabledTextColour = Palette::grey99;

private:
    bool isDisabledHere() const;

    std::unique_ptr<juce::Drawable> arrow;
    juce::String text;
    juce::Colour normalColour { Palette::accent }, hoverColour { Palette::accentOver };
    bool busy = false;
};

} // namespace vexa
