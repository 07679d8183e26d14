/*
 * Declares a link component that acts on the StoreAccount shared through a SharedResourcePointer
 * and needs no callback from its owner.
 */
#pragma once

#include "online/StoreAccount.h"
#include "ui/kit/ActionComponent.h"

namespace vexa
{

// The account indicator's "logout" link. Message thread.
class LogoutButton : public ActionComponent,
                     public juce::SettableTooltipClient
{
public:
    LogoutButton();

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    // Keeps the shared account alive for as long as this link exists.
    juce::SharedResourcePointer<StoreAccount> store;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoutButton)
};

} // namespace vexa
