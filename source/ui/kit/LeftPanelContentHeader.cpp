/*
 * Lays out and paints a page heading: a title label at a fixed place and a band along the bottom.
 * init has to run before the heading is used, since it gives the label its font and colour and
 * fetches the layout state from which paint takes the band's position.
 */
#include "ui/kit/LeftPanelContentHeader.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/VexaLookAndFeel.h"

#include <cmath>

namespace vexa
{

LeftPanelContentHeader::LeftPanelContentHeader() = default;

void LeftPanelContentHeader::init()
{
    addAndMakeVisible (label);
    label.setColour (juce::Label::textColourId, findColour (VexaLookAndFeel::panelHeaderTextColourId, true));
    label.setFont (fonts->withPointHeight (EmbeddedFonts::ralewayBold, 15.0f).withExtraKerningFactor (0.03f));
    label.setJustificationType (juce::Justification::topLeft);
    label.setInterceptsMouseClicks (false, false);
    if (actions != nullptr)
        layout = actions->getModel().getLayoutState();
}

void LeftPanelContentHeader::setTitle (const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    repaint();
}

void LeftPanelContentHeader::setTitleColour (juce::Colour colour)
{
    label.setColour (juce::Label::textColourId, colour);
}

int LeftPanelContentHeader::getTitleRight() const
{
    // Measured unsqueezed and rounded up: with the label at 5, a left border of 5 and 72.3 pixels
    // of text, the result is 83.
    const auto width = (int) std::ceil (label.getFont().getStringWidthFloat (label.getText()));
    return label.getX() + label.getBorderSize().getLeft() + width;
}

void LeftPanelContentHeader::resized()
{
    label.setBounds (5, 9, 180, 24);
}

void LeftPanelContentHeader::paint (juce::Graphics& g)
{
    // Without actions there is no layout, and the band sits at the component's own bottom edge.
    const auto height = layout != nullptr ? layout->selectorBarHeight : getHeight();
    g.setColour (juce::Colour (bandColour));
    g.fillRect (2, height - bandHeight, getWidth(), bandHeight);
}

} // namespace vexa
