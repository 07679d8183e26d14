#include "ui/sampleview/EditBpmButton.h"

#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

void EditBpmButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setColour (juce::Colour (faceColour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
    VexaLookAndFeel::drawDropdownChevron (g, highlighted, (float) (getWidth() - 16), 8.0f, 10.0f, 5.0f, true, juce::Colour (chevronColour),
                                          juce::Colours::white);
}

} // namespace vexa
