#include "ui/sidepanel/LeftPanelView.h"
#include "ui/shell/VexaLookAndFeel.h"

namespace vexa
{

LeftPanelView::LeftPanelView()
{
}

void LeftPanelView::paint (juce::Graphics& g)
{
    g.fillAll (findColour (VexaLookAndFeel::leftPanelBackgroundColourId));
}

} // namespace vexa
