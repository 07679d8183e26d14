/*
 * Paints a box with a wait sign and a message. Nothing here starts the timer: its ticks only
 * repaint, and without them the sign stands still. The destructor stops it in case it still runs.
 */
#include "ui/online/LoginBlocked.h"

namespace vexa
{

LoginBlocked::~LoginBlocked()
{
    stopTimer();
}

void LoginBlocked::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (boxColour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
    getLookAndFeel().drawSpinningWaitAnimation (g, juce::Colours::white, 10, 16, 12, 12);
    g.setColour (juce::Colours::white);
    g.setFont (fonts->withPointHeight (EmbeddedFonts::signikaRegular, 13.0f));
    g.drawText (TRANS ("Library analysis in progress. Please wait."), 27, 16, getWidth(), 12,
                juce::Justification::centredLeft, true);
}

void LoginBlocked::timerCallback()
{
    repaint();
}

} // namespace vexa
