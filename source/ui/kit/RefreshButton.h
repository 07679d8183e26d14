#pragma once

#include "ui/kit/EmbeddedFonts.h"
#include "ui/kit/RefreshIconButton.h"

namespace vexa
{

// "Refresh" with the circular arrow before it: rescans the library
// locations. Message thread.
class RefreshButton : public RefreshIconButton
{
public:
    RefreshButton();

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RefreshButton)
};

} // namespace vexa
