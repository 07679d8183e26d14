#pragma once

#include "ui/kit/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// "Or log in to see your purchased content." under the empty library's
// message, for users who only have store packs. Message thread.
class NoLibraryLoginButton : public juce::Button
{
public:
    NoLibraryLoginButton();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    static constexpr const char* text = "Or log in to see your purchased content.";

private:
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoLibraryLoginButton)
};

} // namespace vexa
