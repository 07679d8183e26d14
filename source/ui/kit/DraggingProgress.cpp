/*
 * Paints a progress ring whose value is read anew at each paint, while an externally started timer
 * asks for the repaints. A negative value leaves the component blank.
 */
#include "ui/kit/DraggingProgress.h"

#include "controller/AppActions.h"
#include "controller/DragActions.h"
#include "ui/kit/VexaLookAndFeel.h"

namespace vexa
{

DraggingProgress::DraggingProgress()
{
    setSize (size, size);
    // Lets the mouse through to the views beneath the ring.
    setInterceptsMouseClicks (false, false);
}

DraggingProgress::~DraggingProgress()
{
    stopTimer();
}

void DraggingProgress::paint (juce::Graphics& g)
{
    const auto progress = getProgress();
    if (progress < 0.0)
        return;
    const auto centre = getLocalBounds().toFloat().getCentre();
    VexaLookAndFeel::drawProgressRing (g, centre.x, centre.y, (float) progress, (float) getWidth() - ringInset,
                                       ringWidth, true);
}

double DraggingProgress::getProgress() const
{
    // Without actions there is no render to ask about, and -1 makes paint draw nothing.
    return actions != nullptr ? actions->getDragActions().getDragRenderProgress() : -1.0;
}

void DraggingProgress::timerCallback()
{
    repaint();
}

} // namespace vexa
