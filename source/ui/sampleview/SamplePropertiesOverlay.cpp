/*
 * Places the start and end flags and the fade shadings over the waveform and turns flag drags into
 * new sample points. Points and fades are fractions of the whole sample; resized() maps them to
 * pixels through the visible range, and mouseDrag() maps pixels back. A drag sets the point
 * continuously, and mouseUp() snaps and saves it. Fade parameter changes are handed over through
 * stored values that a timer polls. init() must run first, as it supplies the states used
 * throughout.
 */
#include "ui/sampleview/SamplePropertiesOverlay.h"

#include "controller/AppActions.h"
#include "controller/SampleEditActions.h"
#include "controller/SamplerActions.h"
#include "engine/HostParameters.h"
#include "state/LayoutState.h"
#include "state/SelectedSampleState.h"
#include "state/VexaModel.h"

namespace vexa
{

SamplePropertiesOverlay::SamplePropertiesOverlay() = default;

SamplePropertiesOverlay::~SamplePropertiesOverlay()
{
    stopTimer();
    if (selected != nullptr)
        selected->removeChangeListener (this);
    if (layout != nullptr)
        layout->removeChangeListener (this);
    if (parameters != nullptr)
    {
        parameters->removeParameterListener (HostParameters::fadeIn, this);
        parameters->removeParameterListener (HostParameters::fadeOut, this);
    }
}

void SamplePropertiesOverlay::init()
{
    addAndMakeVisible (fadeInOverlay);
    addAndMakeVisible (fadeOutOverlay);
    for (auto* flag : { &startMarker, &endMarker })
    {
        addAndInitialise (*flag);
        // The overlay listens to the flags' mouse events, so its own handlers do the dragging.
        flag->addMouseListener (this, true);
    }
    auto& model = actions->getModel();
    selected = model.getSelectedSampleState();
    layout = model.getLayoutState();
    selected->addChangeListener (this);
    // The overlay itself lets clicks through to what lies beneath, while its children still
    // receive them.
    setInterceptsMouseClicks (false, true);
    layout->addChangeListener (this);
    parameters = actions->getParameterState();
    if (parameters != nullptr)
    {
        parameters->addParameterListener (HostParameters::fadeIn, this);
        parameters->addParameterListener (HostParameters::fadeOut, this);
    }
    savedStart = selected->startPoint.get();
    startTimer (fadePollMs);
    // Earlier calls returned at once because selected was null, so the first real layout happens
    // here.
    resized();
}

double SamplePropertiesOverlay::viewStart() const
{
    return layout != nullptr ? layout->waveformViewStart.get() : 0.0;
}

double SamplePropertiesOverlay::viewRange() const
{
    const auto range = layout != nullptr ? layout->waveformViewEnd.get() - layout->waveformViewStart.get() : 1.0;
    // An empty or reversed view counts as the full range, which keeps the divisions by it valid.
    return range > 0.0 ? range : 1.0;
}

void SamplePropertiesOverlay::placeFadeIn (float length)
{
    // The shading hangs on the start flag's current pixel, so the flag must be placed first. At
    // width 800, a length of 0.1 in a view range of 0.5 is 160 pixels wide.
    fadeInOverlay.setBounds (startMarker.getX(), 0, juce::roundToInt (getWidth() * length / viewRange()), getHeight());
}

void SamplePropertiesOverlay::placeFadeOut (float length)
{
    const auto w = juce::roundToInt (getWidth() * length / viewRange());
    fadeOutOverlay.setBounds (endMarker.getRight() - w, 0, w, getHeight());
}

void SamplePropertiesOverlay::resized()
{
    if (selected == nullptr)
        return;
    const auto W = (double) getWidth(), s = viewStart(), r = viewRange();
    const auto H = getHeight();
    // The start flag's left edge marks its point, the end flag's right edge marks the other, hence
    // the subtracted width. At width 800 with a view from 0.5 to 1, a start of 0.75 lands at 400.
    startMarker.setBounds (juce::roundToInt (W * (selected->startPoint.get() - s) / r), 0, SampleMarkerFlag::width, H);
    endMarker.setBounds (juce::roundToInt (W * (selected->endPoint.get() - s) / r) - SampleMarkerFlag::width, 0, SampleMarkerFlag::width, H);
    startMarker.setVisible (true);
    endMarker.setVisible (true);
    endMarker.setFlagEnabled (selected->endMarkerEnabled.get());
    placeFadeIn (actions->getFadeIn());
    placeFadeOut (actions->getFadeOut());
}

void SamplePropertiesOverlay::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // During a drag the mouse places the flag; a full layout would also overwrite savedStart,
    // which the drag needs unchanged as snap origin.
    if (draggedMarker != nullptr)
    {
        placeFadeIn (actions->getFadeIn());
        placeFadeOut (actions->getFadeOut());
        return;
    }
    savedStart = selected->startPoint.get();
    resized();
}

// Parameter listeners can be called off the message thread, so this touches no component and
// leaves the drawing to the timer.
void SamplePropertiesOverlay::parameterChanged (const juce::String& parameterID, float newValue)
{
    fadeChangedIsIn = parameterID == HostParameters::fadeIn;
    fadeChangedValue = newValue;
    // Set last, because the timer tests this flag before it reads the other two values.
    fadeChanged = true;
}

void SamplePropertiesOverlay::timerCallback()
{
    if (! fadeChanged.exchange (false) || selected == nullptr)
        return;
    const auto value = fadeChangedValue.load();
    const auto W = (double) getWidth(), s = viewStart(), r = viewRange();
    const auto w = juce::roundToInt (W * value / r);
    if (fadeChangedIsIn)
        fadeInOverlay.setBounds (juce::roundToInt (W * (selected->startPoint.get() - s) / r), 0, w, getHeight());
    else
        fadeOutOverlay.setBounds (juce::roundToInt (W * (selected->endPoint.get() - s) / r) - w, 0, w, getHeight());
}

void SamplePropertiesOverlay::mouseMove (const juce::MouseEvent& event)
{
    if (draggedMarker != nullptr)
        return;
    const auto x = event.getEventRelativeTo (this).x;
    // The flag whose point is nearer comes to the front, so both can be grabbed where they
    // overlap. With the start at 400 and the end at 410, a pointer at 407 is 7 from one and 3 from
    // the other, so the end flag wins. A tie goes to the start.
    const auto a = std::abs (x - startMarker.getX());
    const auto b = std::abs (x - endMarker.getX() - SampleMarkerFlag::width);
    if (b < a)
        endMarker.toFront (false);
    else
        startMarker.toFront (false);
}

void SamplePropertiesOverlay::mouseDown (const juce::MouseEvent& event)
{
    // The event may come from either flag or from elsewhere; the cast lets only a flag begin a
    // drag.
    auto* flag = dynamic_cast<SampleMarkerFlag*> (event.eventComponent);
    if (selected == nullptr || flag == nullptr || ! event.mods.isLeftButtonDown())
        return;
    draggedMarker = flag;
    grabOffset = event.getPosition();
    // The ruler reads these two values to freeze its anchor and to find the division to highlight.
    selected->markerDragActive = true;
    selected->markerDragIsStart = flag->isStartFlag();
    if (flag->isStartFlag())
        savedStart = selected->startPoint.get();
    else
        savedEnd = selected->endPoint.get();
}

void SamplePropertiesOverlay::mouseDrag (const juce::MouseEvent& event)
{
    if (draggedMarker == nullptr)
        return;
    selected->markerDragAltHeld = event.mods.isAltDown();
    const auto W = (double) getWidth(), s = viewStart(), r = viewRange();
    const auto isStart = draggedMarker->isStartFlag();
    if (isStart)
        placeFadeIn (actions->getFadeIn());
    else
        placeFadeOut (actions->getFadeOut());

    const auto inside = event.getEventRelativeTo (draggedMarker).getPosition();
    auto low = 0.0, high = 0.0;
    // The limits hold the dragged flag on its own side of the other point. At width 810 in full
    // view with the end at 0.5, the start flag stops at 398, short of the end's 405.
    if (isStart)
        high = (selected->endPoint.get() - s) / r * (W - 10.0) - 2.0;
    else
    {
        low = (selected->startPoint.get() - s) / r * (W - 10.0) + 2.0;
        high = W - SampleMarkerFlag::width;
    }
    // Zoomed in, the other marker can lie outside the view and the bounds cross.
    if (high < low)
        std::swap (low, high);
    // Subtracting the grab point keeps the flag from jumping under the pointer: at 100, grabbed at
    // 3 and now pointed to at 10, it moves to 107.
    const auto x = juce::roundToInt (juce::jlimit (low, high, (double) (draggedMarker->getX() + inside.x - grabOffset.x)));
    draggedMarker->setTopLeftPosition (x, 0);
    if (auto* parent = getParentComponent())
        parent->repaint (getBounds());

    auto& sampler = actions->getSamplerActions();
    // This reverses the mapping in resized(): pixel 400 of 800 in a view from 0.5 to 1 gives 0.75.
    if (isStart)
        sampler.setSampleStart (draggedMarker->getX() / W * r + s);
    else
        sampler.setSampleEnd (draggedMarker->getRight() / W * r + s);
}

void SamplePropertiesOverlay::mouseUp (const juce::MouseEvent& event)
{
    if (selected == nullptr)
        return;
    if (draggedMarker != nullptr)
    {
        const auto isStart = draggedMarker->isStartFlag();
        const auto v = isStart ? selected->startPoint.get() : selected->endPoint.get();
        auto& edits = actions->getSampleEdits();
        auto& sampler = actions->getSamplerActions();
        // Snapping counts from the start point as it was before the drag; with the new one the
        // grid would move along with the marker.
        const auto q = edits.snapPosition (v, savedStart, event.mods.isAltDown());
        const auto id = selected->sampleId.get();
        if (isStart)
        {
            // A position is saved only if the sampler accepts it; otherwise the value from before
            // the drag is put back.
            if (sampler.setSampleStart (q))
                edits.saveSampleStart (id, q);
            else
                sampler.setSampleStart (savedStart);
            placeFadeIn (actions->getFadeIn());
        }
        else
        {
            if (sampler.setSampleEnd (q))
                edits.saveSampleEnd (id, q);
            else
                sampler.setSampleEnd (savedEnd);
            placeFadeOut (actions->getFadeOut());
        }
        // Cleared before the message goes out, so that changeListenerCallback() does the full
        // layout and moves the flag to its snapped place.
        draggedMarker = nullptr;
        selected->markerDragActive = false;
        selected->sendChangeMessage();
        return;
    }
    // A right press starts no drag, so it arrives here. It toggles the end flag alone, and the new
    // state is saved at once.
    if (event.mods.isPopupMenu() && event.eventComponent == &endMarker)
    {
        endMarker.setFlagEnabled (! endMarker.isFlagEnabled());
        actions->getSampleEdits().saveSampleEndMarkerEnabled (selected->sampleId.get(), endMarker.isFlagEnabled());
    }
}

} // namespace vexa
