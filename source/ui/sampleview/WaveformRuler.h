#pragma once

#include "ui/kit/Palette.h"
#include "ui/sampleview/GridChooser.h"
#include "ui/sampleview/Ruler.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/IconButton.h"

#include <memory>

namespace vexa
{

class LayoutState;

// The strip above the selected sample's waveform: the time ruler, the two
// zoom buttons (held, they keep zooming) and "Snap:" with the snap chooser
// on its tab. A zoom button is lit while its direction is still possible.
// Message thread.
class WaveformRuler : public ActionComponent,
                      public juce::ChangeListener,
                      public juce::SettableTooltipClient,
                      private juce::Timer
{
public:
    WaveformRuler();
    ~WaveformRuler() override;

    void init() override;
    // The time ruler's width (the waveform's); the buttons and the chooser
    // keep their places in the full strip.
    void setRulerWidth (int width);
    int getRulerWidth() const noexcept { return rulerWidth; }

    void resized() override;
    void paint (juce::Graphics&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    // The repeating zoom's tick, also for tests.
    void timerCallback() override;

    Ruler& getRuler() noexcept { return ruler; }
    GridChooser& getSnapChooser() noexcept { return snapChooser; }
    IconButton& getZoomInButton() noexcept { return zoomInButton; }
    IconButton& getZoomOutButton() noexcept { return zoomOutButton; }
    bool isZooming() const noexcept { return isTimerRunning(); }

    static constexpr int firstRepeatMs = 200, repeatMs = 75;
    static constexpr double zoomStep = 0.1;
    static constexpr int stripHeight = 20, buttonSlot = 10, buttonY = 5, tabX = 9;
    static constexpr juce::uint32 stripColour = Palette::lighter, snapTextColour = Palette::grey99;

private:
    void startZoom (bool zoomIn, const juce::MouseEvent&);
    void zoomStepAroundCentre();

    std::unique_ptr<juce::Drawable> tabShape;
    IconButton zoomInButton;
    IconButton zoomOutButton;
    bool zoomingIn = true;
    int rulerWidth = 0;
    Ruler ruler;
    GridChooser snapChooser;
    LayoutState* layout = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformRuler)
};

} // namespace vexa
