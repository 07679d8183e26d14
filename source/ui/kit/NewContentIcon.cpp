/*
 * Paints a black disc with the tinted icon on top, and lets mouse clicks through to whatever lies
 * below.
 */
#include "ui/kit/NewContentIcon.h"

namespace vexa
{

NewContentIcon::NewContentIcon()
    : drawable (Icons::create ("acct_alert_icn", juce::Colour (colour)))
{
    setInterceptsMouseClicks (false, false);
}

void NewContentIcon::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black);
    g.fillEllipse (getLocalBounds().toFloat().reduced (1.0f));
    drawable->draw (g, 1.0f);
}

} // namespace vexa
