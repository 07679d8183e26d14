#pragma once

#include "ui/sampleview/ControlSelector.h"
#include "ui/sampleview/MIDIPlaybackPanel.h"
#include "ui/sampleview/NormalisePanel.h"
#include "ui/sampleview/StretchPanel.h"
#include "ui/sampleview/TransposePanel.h"

namespace vexa
{

class LayoutState;

// The bar along the bottom of the editor with the instance's global playback
// settings: the MIDI panel, then stretch, pitch and level. When it is too
// narrow for all four it shows the MIDI panel, a "Global:" selector and the
// one other panel picked there. Message thread.
class PlaybackControls : public ActionComponent,
                         public juce::ChangeListener
{
public:
    PlaybackControls();
    ~PlaybackControls() override;

    void init() override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // The four panels' widths and their gaps.
    int getRequiredWidth() const noexcept { return requiredWidth; }
    bool isWideLayout() const noexcept { return getWidth() - edgeMargin > requiredWidth; }

    MIDIPlaybackPanel& getMidiPanel() noexcept { return midiPanel; }
    StretchPanel& getStretchPanel() noexcept { return stretchPanel; }
    TransposePanel& getTransposePanel() noexcept { return transposePanel; }
    NormalisePanel& getNormalisePanel() noexcept { return normalisePanel; }
    ControlSelector& getSelector() noexcept { return selector; }

    static constexpr int edgeMargin = 20;
    static constexpr int panelGap = 10;

private:
    juce::Component* panelFor (int visibleBottomPanel);

    MIDIPlaybackPanel midiPanel;
    TransposePanel transposePanel;
    StretchPanel stretchPanel;
    NormalisePanel normalisePanel;
    ControlSelector selector;
    LayoutState* layout = nullptr;
    int requiredWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlaybackControls)
};

} // namespace vexa
