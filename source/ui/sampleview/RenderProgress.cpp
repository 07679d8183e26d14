/*
 * Draws a fixed-size bar whose filled part is read from the drag actions during paint, so progress
 * shows only when something repaints it.
 */
#include "ui/sampleview/RenderProgress.h"

#include "controller/AppActions.h"
#include "controller/DragActions.h"

namespace vexa
{

RenderProgress::RenderProgress()
{
    setSize (width, height);
    background.addRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 1.0f);
}

void RenderProgress::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (backgroundColour));
    g.fillPath (background);
    const auto p = actions != nullptr ? actions->getDragActions().getDragRenderProgress() : -1.0;
    if (p <= 0.0)
        return;
    juce::Path bar;
    const auto full = p >= 1.0;
    // At 0.5 the bar is 11 pixels wide; its right corners stay square until the progress reaches
    // 1.
    bar.addRoundedRectangle (0.0f, 0.0f, (float) (juce::jmin (1.0, p) * width), (float) height, 1.0f, 1.0f, true, full, true, full);
    g.setColour (juce::Colour (barColour));
    g.fillPath (bar);
}

} // namespace vexa
