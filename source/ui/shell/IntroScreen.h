#pragma once

#include "ui/shell/ActionComponent.h"

namespace vexa
{

// The first-run screen shown while no library exists.
// For now an empty view of its size in its colour. Message thread.
class IntroScreen : public ActionComponent
{
public:
    IntroScreen();
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IntroScreen)
};

} // namespace vexa
