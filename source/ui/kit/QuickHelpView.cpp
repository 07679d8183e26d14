/*
 * Copies the help text from the layout state and scrolls it by a timer when it is too tall. A
 * change measures the text and restarts the pause; each step moves the offset, which paint uses to
 * shift the layout up.
 */
#include "ui/kit/QuickHelpView.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"

namespace vexa
{

QuickHelpView::QuickHelpView()
{
    setName ("QuickHelpView");
    setInterceptsMouseClicks (false, false);
}

QuickHelpView::~QuickHelpView()
{
    stopTimer();
    if (layoutState != nullptr)
        layoutState->removeChangeListener (this);
}

void QuickHelpView::init()
{
    if (actions == nullptr)
        return;
    layoutState = actions->getModel().getLayoutState();
    layoutState->addChangeListener (this);
    // Makes the callback fetch a text that was set before this view began to listen.
    layoutState->sendChangeMessage();
}

void QuickHelpView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto text = layoutState->helpText.get();
    // Other layout changes arrive here too and must not restart the scroll.
    if (text == description)
        return;

    description = text;
    measure();
    if (description.isEmpty())
    {
        stopTimer();
        repaint();
        return;
    }
    startTimer (timerIntervalMs);
    pause = startPause;
    scrollOffset = 0.0f;
    repaint();
}

void QuickHelpView::measure()
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (description, (*fonts)[EmbeddedFonts::signikaRegular13], juce::Colours::white);
    layout.createLayout (attributed, (float) juce::jmax (getWidth() - 5, 1), 10000000.0f);
    textHeight = (int) std::ceil (layout.getHeight());
}

void QuickHelpView::step()
{
    // A text 100 high in a view 57 high scrolls to 48 in 192 steps; pause then falls from 0 to -30
    // before the jump back.
    if (pause > 0)
        --pause;
    else if (scrollOffset < (float) (textHeight - getHeight() + 5))
        scrollOffset += scrollStep;
    else if (pause < -29)
    {
        scrollOffset = 0.0f;
        pause = restartPause;
        repaint();
    }
    else
        --pause;

    if (scrollOffset != 0.0f)
        repaint();
}

void QuickHelpView::paint (juce::Graphics& g)
{
    // Measured again because the width may have changed since the text arrived.
    measure();
    if (textHeight < getHeight() && isTimerRunning())
        stopTimer();
    layout.draw (g, juce::Rectangle<float> (0.0f, -scrollOffset, (float) getWidth(), (float) textHeight));
}

} // namespace vexa
