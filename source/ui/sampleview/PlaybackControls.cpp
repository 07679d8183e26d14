#include "ui/sampleview/PlaybackControls.h"
#include "ui/shell/VexaLookAndFeel.h"

namespace vexa
{

PlaybackControls::PlaybackControls()
{
}

void PlaybackControls::paint (juce::Graphics& g)
{
    g.fillAll (findColour (VexaLookAndFeel::playbackPanelColourId));
}

} // namespace vexa
