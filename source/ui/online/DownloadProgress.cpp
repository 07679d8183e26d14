/*
 * Eases a ring towards the received share of a sample. setItem resets the ring and starts the
 * timer; the ticks move shownFraction and repaint until it is full. Hiding the ring drops the item
 * when itemWhenShown is set.
 */
#include "ui/online/DownloadProgress.h"

#include "state/AudioLibraryItem.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

DownloadProgress::DownloadProgress()
{
    setName ("Download Progress");
    setInterceptsMouseClicks (false, false);
}

DownloadProgress::~DownloadProgress()
{
    stopTimer();
}

void DownloadProgress::setItem (ItemPtr itemToFollow)
{
    item = std::move (itemToFollow);
    shownFraction = 0.0f;
    if (item != nullptr)
        startTimer (tickMs);
    else
        stopTimer();
    repaint();
}

void DownloadProgress::visibilityChanged()
{
    if (itemWhenShown == nullptr)
        return;
    if (isVisible())
        setItem (itemWhenShown());
    else
        setItem (nullptr);
}

void DownloadProgress::timerCallback()
{
    if (item == nullptr)
    {
        stopTimer();
        return;
    }
    const auto total = item->getTotalBytes();
    // An unknown size leaves the ring as it is and the timer running, which also avoids a division
    // by zero.
    if (total != 0)
    {
        const auto target = (float) ((double) item->getBytesReceived() / (double) total);
        // With a target of 0.5 and an empty ring a tenth is 0.05, so the step is cut to 0.01. A
        // target that falls below the ring is taken over at once further down.
        if (shownFraction < target)
            shownFraction += juce::jmin ((target - shownFraction) / 10.0f, maxStep);
        // Tenths of what is left never reach the end: the last thousandth is
        // closed at once, so the full ring shows and the timer stops.
        if (target - shownFraction < closeEnough)
            shownFraction = target;
    }
    repaint();
    if (shownFraction >= 1.0f)
        stopTimer();
}

void DownloadProgress::paint (juce::Graphics& g)
{
    const auto centre = getLocalBounds().toFloat().getCentre();
    VexaLookAndFeel::drawProgressRing (g, centre.x, centre.y, shownFraction, 13.0f, 3.0f, false);
}

} // namespace vexa
