#pragma once

#include "ui/kit/ActionComponent.h"

namespace vexa
{

// The pack list's heading "YOUR PACKS". Message thread.
class YourPacks : public ActionComponent
{
public:
    YourPacks();

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (YourPacks)
};

} // namespace vexa
