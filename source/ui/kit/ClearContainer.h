#pragma once

#include "ui/kit/ActionComponent.h"

namespace vexa
{

// The search bar's clear area: a click anywhere on it clears, and its cross
// follows its enabled state. The owner hands it the cross and sets onClick.
// Message thread.
class ClearContainer : public ActionComponent
{
public:
    ClearContainer();
    ~ClearContainer() override;

    // Takes the member button over and adds it visible; its bounds are the owner's.
    void setButton (std::unique_ptr<juce::Button> newButton);
    juce::Button* getButton() const noexcept { return button.get(); }

    std::function<void (const juce::MouseEvent&)> onClick;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;

private:
    std::unique_ptr<juce::Button> button;
};

} // namespace vexa
