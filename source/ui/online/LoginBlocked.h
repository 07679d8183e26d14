#pragma once

#include "ui/kit/ActionComponent.h"
#include "ui/kit/Palette.h"

namespace vexa
{

// Stands in the sign-in button's place while libraries are scanned, tagged
// or analysed: a grey box with a turning wait sign and the reason. Its owner
// runs its timer only while it shows. Message thread.
class LoginBlocked : public ActionComponent,
                     public juce::Timer
{
public:
    LoginBlocked() = default;
    ~LoginBlocked() override;

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    static constexpr int frameMs = 66;
    static constexpr juce::uint32 boxColour = Palette::dimGrey;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoginBlocked)
};

} // namespace vexa
