#include "ui/browser/RightPanelView.h"
#include "ui/shell/VexaLookAndFeel.h"

namespace vexa
{

RightPanelView::RightPanelView()
{
}

void RightPanelView::paint (juce::Graphics& g)
{
    g.fillAll (findColour (VexaLookAndFeel::rightPanelBackgroundColourId));
}

} // namespace vexa
