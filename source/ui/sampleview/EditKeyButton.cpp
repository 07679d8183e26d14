#include "ui/sampleview/EditKeyButton.h"

#include "state/SampleFile.h"
#include "ui/kit/VexaLookAndFeel.h"

#include <cmath>

namespace vexa
{

void EditKeyButton::setKey (int keyNumber)
{
    key = keyNumber;
    repaint();
}

juce::String EditKeyButton::keyName (int keyNumber)
{
    if (keyNumber < 0 || keyNumber >= (int) SampleFile::keyNames.size())
        return SampleFile::keyNames[0];
    return SampleFile::keyNames[(size_t) keyNumber];
}

void EditKeyButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    g.setColour (juce::Colour (faceColour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
    const auto font = (*fonts)[EmbeddedFonts::signikaRegular13];
    const auto text = keyName (key);
    g.setFont (font);
    g.setColour (highlighted ? juce::Colours::white : juce::Colour (textColour));
    const auto x = (int) (26.0 - std::ceil (font.getStringWidthFloat (text)) / 2.0);
    g.drawText (text, x, 5, 60, 12, juce::Justification::centredLeft, false);
    VexaLookAndFeel::drawDropdownChevron (g, highlighted, 51.0f, 8.0f, 10.0f, 5.0f, true, juce::Colour (textColour), juce::Colours::white);
}

} // namespace vexa
