#pragma once

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/LeftClickOnly.h"
#include "ui/kit/Palette.h"

namespace vexa
{

// "ADD LIBRARY": green under the pointer while Shift is held, the sign that
// the click adds every sub-folder as its own library. Message thread.
class AddLibraryButton : public LeftClickOnly<juce::Button>
{
public:
    AddLibraryButton();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void mouseMove (const juce::MouseEvent&) override;

    // The colour the outline, sign and text take now.
    juce::Colour currentColour() const;

    static constexpr juce::uint32 shiftColour = Palette::success, overColour = Palette::hover, fillColour = Palette::mid;

private:
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddLibraryButton)
};

} // namespace vexa
