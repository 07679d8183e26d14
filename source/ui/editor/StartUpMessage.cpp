/*
 * Draws the window's start-up page: logo, title, a status line and a spinner. The status comes
 * from a function called anew on each paint, so a change of status only has to trigger a repaint.
 * The status and spinner areas are measured from the middle of the component and so follow a
 * resize.
 */
#include "ui/editor/StartUpMessage.h"

#include "ui/kit/Icons.h"
#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{
namespace
{
    constexpr int logoSide = 200;
    constexpr float titleHeight = 18.0f;
} // namespace

StartUpMessage::StartUpMessage (std::function<juce::String()> statusText)
    : status (std::move (statusText)),
      logo (Icons::create ("intro_vexa_icn", juce::Colours::white))
{
    addAndMakeVisible (*logo);
    setInterceptsMouseClicks (false, false);
}

void StartUpMessage::startupStatusChanged (const juce::String&)
{
    // The passed text is not needed: paint() asks the status function again.
    repaint();
}

void StartUpMessage::showStartupAlert (const juce::String& title, const juce::String& message,
                                       const juce::String& buttonText)
{
    // Returns at once, and the empty callback means that nothing waits for the button.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle (title)
                                      .withMessage (message)
                                      .withButton (buttonText)
                                      .withAssociatedComponent (getParentComponent()),
                                  std::function<void (int)>());
}

juce::Rectangle<int> StartUpMessage::getStatusArea() const
{
    return { getWidth() / 2 - 100, getHeight() / 2 + 20, 200, 20 };
}

juce::Rectangle<int> StartUpMessage::getSpinnerArea() const
{
    return { getWidth() / 2 - 10, getHeight() / 2 + 50, 20, 20 };
}

void StartUpMessage::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (Palette::dark));

    g.setColour (juce::Colours::white);
    g.setFont ((*fonts)[EmbeddedFonts::ralewayMedium].withHeight (titleHeight));
    g.drawText (juce::translate (title), getLocalBounds(), juce::Justification::centred);

    g.setFont ((*fonts)[EmbeddedFonts::ralewayRegular]);
    // An empty status function would throw if called, so it is tested first and an empty line
    // drawn instead.
    g.drawText (status ? status() : juce::String(), getStatusArea(), juce::Justification::centred, true);

    const auto spinner = getSpinnerArea();
    getLookAndFeel().drawSpinningWaitAnimation (g, juce::Colour (Palette::accent), spinner.getX(),
                                                spinner.getY(), spinner.getWidth(), spinner.getHeight());
}

void StartUpMessage::resized()
{
    // The box starts 240 above the middle and is 200 high, so it ends 40 above the middle; at
    // width 1000 its left edge is x = 400.
    logo->setTransformToFit (juce::Rectangle<int> ((getWidth() - logoSide) / 2, getHeight() / 2 - 240, logoSide,
                                                   logoSide)
                                 .toFloat(),
                             juce::RectanglePlacement::centred);
}

} // namespace vexa
