/*
 * Stacks a play and a stop shape in the same place and turns a click on the visible one into a
 * preview start or stop. A click changes nothing on screen by itself: update() brings the new
 * state in, swaps the shapes, sets their colours and runs the timer while a launch is pending. The
 * timer then reads the host state that init() fetched, so actions must be set before init() runs.
 */
#include "ui/sampleview/PreviewButton.h"

#include "controller/AppActions.h"
#include "engine/TimeStretchSampler.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/HostState.h"
#include "state/VexaModel.h"

namespace vexa
{

PreviewButton::PreviewButton()
{
    addAndMakeVisible (playButton);
    addChildComponent (stopButton);
    playButton.setTooltip (TRANS ("Preview selected sample"));
    stopButton.setTooltip (TRANS ("Stop preview"));
    playButton.onClick = [this]
    { toggle(); };
    stopButton.onClick = [this]
    { toggle(); };
    playButton.onStateChange = [this]
    {
        if (playButton.getState() == juce::Button::buttonOver)
            showHelp (TRANS ("Preview"), TRANS ("Preview this sample in the plugin. This will not start DAW playback."));
        else if (playButton.getState() == juce::Button::buttonNormal)
            showHelp ({}, {});
    };
    stopButton.onStateChange = [this]
    {
        if (stopButton.getState() == juce::Button::buttonOver)
            showHelp (TRANS ("Stop"), TRANS ("Stop preview. This will not stop DAW playback."));
        else if (stopButton.getState() == juce::Button::buttonNormal)
            showHelp ({}, {});
    };
}

PreviewButton::~PreviewButton()
{
    stopTimer();
}

void PreviewButton::init()
{
    host = actions->getModel().getHostState();
}

void PreviewButton::resized()
{
    playButton.setBounds (getLocalBounds());
    stopButton.setBounds (getLocalBounds());
}

void PreviewButton::toggle()
{
    auto* processor = actions != nullptr ? actions->getProcessor() : nullptr;
    if (processor == nullptr)
        return;
    // The sampler is asked as well, because the playing flag is as old as the last update().
    if (playing || processor->getSampler().isPreviewPlaying())
        processor->stopPreview();
    else
        processor->startPreview();
}

void PreviewButton::update (bool nowPlaying, bool launchPending)
{
    playing = nowPlaying;
    playButton.setVisible (! playing);
    stopButton.setVisible (playing);
    const auto c0 = colourToLab (juce::Colour (restColour)), c1 = colourToLab (juce::Colour (pendingColour)),
               c2 = colourToLab (juce::Colour (waitingStopColour));
    if (launchPending)
    {
        // The visible shape gets the pending colour here and the resting colour in the other
        // branch.
        playButton.setBase (playing ? c2 : c1);
        stopButton.setBase (playing ? c1 : c2);
        // Starting a running timer again would restart its countdown, so frequent updates could
        // hold the pulse still.
        if (! isTimerRunning())
            startTimer (pulseMs);
    }
    else
    {
        playButton.setBase (playing ? c1 : c0);
        stopButton.setBase (playing ? c0 : c1);
        stopTimer();
        // The hover colour shows just while the pulse is exactly zero.
        playButton.setPulse (0.0f);
        stopButton.setPulse (0.0f);
    }
}

void PreviewButton::timerCallback()
{
    const auto p = host != nullptr ? (float) host->launchProgress : 0.0f;
    // V-shaped pulse: progress 0 gives 0.5, 0.25 gives 0.25, 0.5 gives 0, and 1 gives 0.5 again.
    const auto pulse = (p > 0.5f ? p : 1.0f - p) - 0.5f;
    playButton.setPulse (pulse);
    stopButton.setPulse (pulse);
}

} // namespace vexa
