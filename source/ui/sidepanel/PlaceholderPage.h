#pragma once

#include "ui/shell/ActionComponent.h"

namespace vexa
{

// A side-panel page not built yet: an empty page in the page colour, so its
// id is known to the page selector until the real page takes its place.
// Message thread.
class PlaceholderPage : public ActionComponent
{
public:
    PlaceholderPage() = default;

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff171717)); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaceholderPage)
};

} // namespace vexa
