#pragma once

#include "ui/kit/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The heading of the library matches in the search field's suggestion list:
// the folder icon and "LIBRARIES", always in the first row. Message thread.
class LibrariesHeading : public juce::Component
{
public:
    LibrariesHeading();

    void paint (juce::Graphics&) override;

private:
    std::unique_ptr<juce::Drawable> icon;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibrariesHeading)
};

} // namespace vexa
