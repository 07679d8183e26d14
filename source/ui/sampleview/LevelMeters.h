#pragma once

#include "ui/sampleview/PanelMenu.h"
#include "ui/kit/ActionComponent.h"

#include <array>

namespace vexa
{

class LayoutState;

// The narrow stereo output meter beside the waveform: the level after all
// processing, peak or RMS, with a falling bar, a hold marker and a clip
// flag per channel. It drains the processor's bounded level history every
// 40 ms; a right click switches peak and RMS metering. Message thread.
class LevelMeters : public ActionComponent,
                    public juce::Timer,
                    public juce::SettableTooltipClient
{
public:
    LevelMeters();
    ~LevelMeters() override;

    void init() override;
    void timerCallback() override;
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    struct Channel
    {
        double shown = 0.0;
        int holdCounter = 0;
        double hold = 0.0;
        bool clipped = false;
    };

    const Channel& getChannel (int index) const { return channels[(size_t) index]; }
    // One tick with these block values (the mean or the maximum per side).
    void takeLevels (double left, double right);
    void reset();

    // The scale lines' length factor for the selected-sample view's size.
    float scaleFactor() const;

    // 0 to 1 over 64 dB; above 1 when the value exceeds full scale.
    static double toScale (double value);

    static constexpr int intervalMs = 40;
    static constexpr double rangeDb = 64.0;
    static constexpr double fallPerTick = 0.05;
    static constexpr double holdFallPerTick = 0.01;
    static constexpr int holdTicks = 25;

    // Test seam: how the peak/RMS menu is shown.
    PanelMenu::Runner runMenu = PanelMenu::showSynchronously;

private:
    std::array<Channel, 2> channels;
    LayoutState* layout = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeters)
};

} // namespace vexa
