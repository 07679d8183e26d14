#pragma once

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The login page's "Forgot your password?" link: only its text, white under
// the mouse, grey otherwise. Message thread.
class ForgotPassword : public juce::Button
{
public:
    ForgotPassword();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static constexpr juce::uint32 overColour = Palette::white, normalColour = Palette::grey99;

private:
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ForgotPassword)
};

} // namespace vexa
