#pragma once

#include "ui/kit/ActionComponent.h"

namespace vexa
{

// The account indicator's "Click to login or create account" link: opens the
// side panel on the account page. Message thread.
class LoginButton : public ActionComponent,
                    public juce::SettableTooltipClient
{
public:
    LoginButton();

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    static constexpr int fullWidth = 173, narrowFrom = 32;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoginButton)
};

} // namespace vexa
