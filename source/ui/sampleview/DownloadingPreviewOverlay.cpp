/*
 * Paints either a spinner with a downloading text or, once setMessage has asked for it, a warning
 * icon with one of two messages. Visibility drives the timer, which is stopped when the overlay is
 * hidden.
 */
#include "ui/sampleview/DownloadingPreviewOverlay.h"

#include "ui/kit/Palette.h"

namespace vexa
{

namespace
{
    constexpr int spinnerMs = 40;
    constexpr juce::uint32 errorColour = Palette::error;
} // namespace

DownloadingPreviewOverlay::DownloadingPreviewOverlay()
{
    addChildComponent (warningIcon);
    // Clicks pass through to whatever lies beneath.
    setInterceptsMouseClicks (false, false);
}

void DownloadingPreviewOverlay::setMessage (bool show, bool none)
{
    showMessage = show;
    noPreview = none;
    warningIcon.setVisible (show);
    repaint();
}

juce::String DownloadingPreviewOverlay::getText() const
{
    if (! showMessage)
        return TRANS (downloadingText);
    return TRANS (noPreview ? noPreviewText : errorText);
}

void DownloadingPreviewOverlay::resized()
{
    // The text starts 30 pixels right of the icon's left edge and is 360 wide, so it spans 180
    // pixels either side of the centre.
    warningIcon.setBounds (getWidth() / 2 - 210, getHeight() / 2 - 10, 20, 20);
}

void DownloadingPreviewOverlay::paint (juce::Graphics& g)
{
    if (showMessage)
    {
        g.setColour (juce::Colour (errorColour));
        g.drawText (getText(), warningIcon.getX() + 30, warningIcon.getY(), 360, 20, juce::Justification::centredLeft, true);
        return;
    }
    g.setColour (juce::Colours::white);
    g.drawText (getText(), getWidth() / 2 - 100, getHeight() / 2, 200, 20, juce::Justification::centredTop, true);
    getLookAndFeel().drawSpinningWaitAnimation (g, juce::Colours::white, getWidth() / 2 - 10, getHeight() / 2 - 22, 20, 20);
}

void DownloadingPreviewOverlay::visibilityChanged()
{
    // An interval of 40 ms gives about 25 ticks a second.
    if (isVisible())
        startTimer (spinnerMs);
    else
        stopTimer();
}

} // namespace vexa
