#pragma once

#include "ui/shell/ActionComponent.h"

namespace vexa
{

// The playback bar along the bottom of the browser.
// For now an empty view of its size in its colour. Message thread.
class PlaybackControls : public ActionComponent
{
public:
    PlaybackControls();
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaybackControls)
};

} // namespace vexa
