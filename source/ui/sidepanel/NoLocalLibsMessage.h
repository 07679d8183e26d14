#pragma once

#include "ui/kit/ActionComponent.h"

namespace vexa
{

// Takes the library list's place while the only sources are store packs with
// nothing downloaded; a click opens the account page. Message thread.
class NoLocalLibsMessage : public ActionComponent
{
public:
    NoLocalLibsMessage() = default;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    static constexpr const char* text = "Add a library or switch to the Account panel to see your purchased content.";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoLocalLibsMessage)
};

} // namespace vexa
