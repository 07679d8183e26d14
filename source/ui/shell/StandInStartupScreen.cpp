/*
 * Shows the latest startup status as centred text and raises startup alerts as separate windows. A
 * status change stores the text and requests a repaint, so changes in quick succession may show
 * just the last one.
 */
#include "ui/shell/StandInStartupScreen.h"

namespace vexa
{

StandInStartupScreen::StandInStartupScreen()
{
    setInterceptsMouseClicks (false, false);
}

void StandInStartupScreen::startupStatusChanged (const juce::String& newStatus)
{
    status = newStatus;
    repaint();
}

void StandInStartupScreen::showStartupAlert (const juce::String& title, const juce::String& message,
                                             const juce::String& buttonText)
{
    // Returns at once; the empty callback means nothing here learns when the alert is closed.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (buttonText)
                                      .withAssociatedComponent (getParentComponent()),
                                  std::function<void (int)>());
}

void StandInStartupScreen::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::grey);
    g.setFont (juce::Font (14.0f));
    g.drawText (status, getLocalBounds(), juce::Justification::centred, true);
}

} // namespace vexa
