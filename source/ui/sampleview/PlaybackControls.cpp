/*
 * Lays out the playback panels in one of two arrangements, chosen by comparing the bar's width
 * with the width measured in `init`. Both a resize and a layout-state change go through `resized`,
 * which places and shows the panels. `paint` adds a frame in the narrow arrangement only, and
 * looks up the picked panel the same way, so the frame fits what is shown.
 */
#include "ui/sampleview/PlaybackControls.h"

#include "controller/AppActions.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"

namespace vexa
{

namespace
{
    constexpr int panelY = 6;
    constexpr int requiredExtra = 30;
    constexpr int narrowPanelOffset = 130;
    constexpr int selectorX = 21;
    constexpr int selectorY = 15;
    constexpr int selectorWidth = 105;
    constexpr int selectorHeight = 32;
    constexpr float frameExtra = 125.5f;
    constexpr float frameY = 1.0f;
    constexpr float frameHeight = 43.0f;
    constexpr float frameCorner = 4.0f;
    constexpr float frameLine = 1.5f;
}

PlaybackControls::PlaybackControls() = default;

PlaybackControls::~PlaybackControls()
{
    // The layout state holds a plain pointer to this listener, so it must be dropped here.
    // `layout` is still null if `init` never ran.
    if (layout != nullptr)
        layout->removeChangeListener (this);
}

void PlaybackControls::init()
{
    addAndInitialise (midiPanel);
    addAndInitialise (stretchPanel);
    addAndInitialise (transposePanel);
    addAndInitialise (normalisePanel);
    addAndInitialise (selector);

    // Measured once, after the panels are initialised; the extra 30 is the three gaps of 10. If
    // the panels add up to 600, this is 630, and the wide layout starts at a bar width of 651
    // because of the edge margin of 20.
    requiredWidth = midiPanel.getWidth() + stretchPanel.getWidth() + transposePanel.getWidth()
                    + normalisePanel.getWidth() + requiredExtra;

    layout = actions->getModel().getLayoutState();

    if (layout != nullptr)
        layout->addListenerAndNotify (this);
}

juce::Component* PlaybackControls::panelFor (int visibleBottomPanel)
{
    switch (visibleBottomPanel)
    {
        case LayoutState::stretchPanel:
            return &stretchPanel;
        case LayoutState::pitchPanel:
            return &transposePanel;
        case LayoutState::levelPanel:
            return &normalisePanel;
        default:
            return nullptr;
    }
}

void PlaybackControls::resized()
{
    const auto m = midiPanel.getWidth();
    midiPanel.setTopLeftPosition (0, panelY);

    if (isWideLayout())
    {
        selector.setVisible (false);
        stretchPanel.setTopLeftPosition (m + panelGap, panelY);
        transposePanel.setTopLeftPosition (stretchPanel.getRight() + panelGap, panelY);
        normalisePanel.setTopLeftPosition (transposePanel.getRight() + panelGap, panelY);

        for (auto* panel : { (juce::Component*) &stretchPanel, (juce::Component*) &transposePanel,
                             (juce::Component*) &normalisePanel })
            panel->setVisible (true);

        return;
    }

    // With no layout state or an unlisted value this is null, which hides all three panels in the
    // loop below and leaves the selector.
    auto* shown = layout != nullptr ? panelFor ((int) layout->visibleBottomPanel.get()) : nullptr;

    for (auto* panel : { (juce::Component*) &stretchPanel, (juce::Component*) &transposePanel,
                         (juce::Component*) &normalisePanel })
    {
        panel->setTopLeftPosition (m + narrowPanelOffset, panelY);
        panel->setVisible (panel == shown);
    }

    selector.setBounds (m + selectorX, selectorY, selectorWidth, selectorHeight);
    selector.setVisible (true);
}

void PlaybackControls::paint (juce::Graphics& g)
{
    if (isWideLayout() || layout == nullptr)
        return;

    const auto* shown = panelFor ((int) layout->visibleBottomPanel.get());
    const auto w = shown != nullptr ? (float) shown->getWidth() : 0.0f;
    // The frame encloses selector and panel. With a MIDI panel 100 wide and a picked panel 80
    // wide, it runs from 110 to 315.5, while the selector starts at 121 and the panel ends at 310.
    const juce::Rectangle<float> frame ((float) (midiPanel.getWidth() + panelGap), frameY, w + frameExtra, frameHeight);

    g.setColour (juce::Colour (Palette::black));
    g.fillRoundedRectangle (frame, frameCorner);
    g.setColour (juce::Colour (Palette::grey7f));
    g.drawRoundedRectangle (frame, frameCorner, frameLine);
}

void PlaybackControls::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Picking another panel leaves this component's bounds unchanged, so JUCE would not call
    // `resized` by itself.
    resized();
    repaint();
}

} // namespace vexa
