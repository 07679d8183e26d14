/*
 * Veils a view and turns a spinner by repainting on a timer, which runs only while this
 * component's own visible flag is set and is stopped again on destruction.
 */
#include "ui/kit/BusyOverlay.h"

namespace vexa
{

BusyOverlay::BusyOverlay() = default;

BusyOverlay::~BusyOverlay()
{
    stopTimer();
}

void BusyOverlay::paint (juce::Graphics& g)
{
    g.fillAll (background);
    getLookAndFeel().drawSpinningWaitAnimation (g, juce::Colours::white, getWidth() / 2 - spinnerSize / 2,
                                                getHeight() / 2 - spinnerSize / 2, spinnerSize, spinnerSize);
}

void BusyOverlay::visibilityChanged()
{
    if (isVisible())
        startTimer (frameMs);
    else
        stopTimer();
}

void BusyOverlay::timerCallback()
{
    repaint();
}

} // namespace vexa
