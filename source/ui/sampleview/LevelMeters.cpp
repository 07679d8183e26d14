/*
 * Turns pairs of linear output levels into two falling bars with hold markers and clip flags. The
 * timer fetches a pair from the processor and hands it to takeLevels, which updates both channels
 * and repaints only on a change; paint draws the stored values. A left click clears the clip
 * flags, and choosing a metering mode resets the channels. The timer starts in init, which needs
 * actions to be set.
 */
#include "ui/sampleview/LevelMeters.h"

#include "controller/AppActions.h"
#include "controller/Menus.h"
#include "controller/SamplerActions.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/LayoutState.h"
#include "state/VexaModel.h"
#include "ui/kit/Palette.h"
#include "ui/kit/VexaLookAndFeel.h"

#include <cmath>

namespace vexa
{

namespace
{
    constexpr juce::uint32 scaleColour = Palette::lighter;
    constexpr juce::uint32 barColour = Palette::accent;
    constexpr juce::uint32 clipColour = Palette::error;
    constexpr float barWidth = 5.0f;
    constexpr std::array<float, 2> barX { 5.0f, 12.0f };
    constexpr int scaleLines = 8;
}

LevelMeters::LevelMeters() = default;

LevelMeters::~LevelMeters()
{
    stopTimer();
}

void LevelMeters::init()
{
    layout = actions->getModel().getLayoutState();
    startTimer (intervalMs);
    setTooltip (TRANS ("Sample output meter"));
}

double LevelMeters::toScale (double value)
{
    // Decibels map linearly to the scale: 1.0 is 0 dB and gives 1, 0.5 is about -6 dB and gives
    // about 0.906, and -64 dB or less gives 0. Zero and negative values bypass the logarithm,
    // which has no finite result for them.
    const auto db = value > 0.0 ? juce::jmax (20.0 * std::log10 (value), -rangeDb) : -rangeDb;
    return 1.0 + db / rangeDb;
}

void LevelMeters::timerCallback()
{
    auto* processor = actions != nullptr ? actions->getProcessor() : nullptr;

    if (processor == nullptr)
        return;

    const auto [left, right] = processor->getOutputLevels();
    takeLevels (left, right);
}

void LevelMeters::takeLevels (double left, double right)
{
    const std::array<double, 2> values { left, right };
    auto changed = false;

    for (size_t i = 0; i < channels.size(); ++i)
    {
        auto& c = channels[i];
        const auto before = c;
        auto level = toScale (values[i]);

        // The flag latches: later quiet ticks leave it set until a left click or a reset. Capping
        // the level keeps the bar inside the component.
        if (level > 1.0)
        {
            c.clipped = true;
            level = 1.0;
        }

        // The bar falls first and is then lifted if the new level is higher, so it rises at once
        // but drops by at most 0.05 a tick: about 20 ticks, or 0.8 s, from full to empty.
        if (c.shown > 0.0)
            c.shown = juce::jmax (0.0, c.shown - fallPerTick);

        if (level > c.shown)
            c.shown = level;

        // After a new high the marker stands still for 25 ticks, which is one second at 40 ms, and
        // then sinks by 0.01 a tick.
        if (c.holdCounter > 0)
            --c.holdCounter;
        else
            c.hold = juce::jmax (0.0, c.hold - holdFallPerTick);

        if (level > c.hold)
        {
            c.hold = level;
            c.holdCounter = holdTicks;
        }

        // Compared after both steps: a steady level falls and is lifted back within the same tick,
        // which counts as no change.
        changed = changed || c.shown != before.shown || c.hold != before.hold || c.clipped != before.clipped;
    }

    // A silent, settled meter costs nothing.
    if (changed)
        repaint();
}

void LevelMeters::reset()
{
    channels = {};
    repaint();
}

float LevelMeters::scaleFactor() const
{
    switch (layout != nullptr ? (int) layout->sampleInfoAreaSize.get() : -1)
    {
        case 0:
            return 0.5f;
        case 1:
            return 0.666f;
        case 2:
            return 0.8f;
        case 3:
            // The largest size scales with the height: 160 pixels give 100 / 500 + 0.8 = 1.0.
            return ((float) getHeight() - 60.0f) / 500.0f + 0.8f;
        default:
            return 1.0f;
    }
}

void LevelMeters::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto factor = scaleFactor();

    g.setColour (juce::Colour (scaleColour));

    for (int i = 1; i < scaleLines; ++i)
    {
        // Seven lines cut the height into eight steps of 8 dB. The middle one, at -32 dB, is the
        // longest, and even lines are longer than odd ones.
        const auto y = (float) i * (h - 1.0f) / (float) scaleLines;
        const auto t = (i == 4 ? 5.0f : (i % 2 == 1 ? 3.0f : 4.0f)) * factor;
        g.drawLine (0.0f, y, t, y);
        g.drawLine (w - t, y, w, y);
    }

    const auto separator = findColour (VexaLookAndFeel::playbackPanelColourId);

    for (size_t i = 0; i < channels.size(); ++i)
    {
        const auto& c = channels[i];
        const auto x = barX[i];
        const auto bar = (float) (h * c.shown);
        const auto holdY = h - (float) (h * c.hold);

        g.setColour (juce::Colour (barColour));
        g.fillRect (x, h - bar, barWidth, bar);
        g.fillRect (x, holdY, barWidth, 2.0f);
        g.setColour (separator);
        g.fillRect (x, holdY + 2.0f, barWidth, 0.5f);

        if (c.clipped)
        {
            g.setColour (juce::Colour (clipColour));
            g.fillRect (x, 0.0f, barWidth, 2.0f);
            g.setColour (separator);
            g.fillRect (x, 2.0f, barWidth, 0.5f);
        }
    }
}

void LevelMeters::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
    {
        for (auto& c : channels)
            c.clipped = false;

        repaint();
        return;
    }

    if (! e.mods.isRightButtonDown() || actions == nullptr)
        return;

    auto* processor = actions->getProcessor();
    const auto rms = processor != nullptr && processor->isUsingRmsMetering();

    juce::PopupMenu menu;
    menu.addItem (Menus::meterPeakId, TRANS ("Peak level"), true, ! rms);
    menu.addItem (Menus::meterRmsId, TRANS ("RMS level"), true, rms);

    // The menu can outlive this meter, so members are used again only after the check.
    const juce::Component::SafePointer<LevelMeters> self (this);
    const auto result = runMenu (menu, nullptr);
    if (self == nullptr)
        return;

    // Any other result leaves the mode and the readings alone. After a choice the old bars and
    // markers are dropped, as they may come from the other kind of measurement.
    if (result == Menus::meterPeakId || result == Menus::meterRmsId)
    {
        actions->getSamplerActions().setUseRMSMetering (result == Menus::meterRmsId);
        reset();
    }
}

void LevelMeters::mouseEnter (const juce::MouseEvent&)
{
    showHelp (TRANS ("Output Meter"), TRANS ("Shows output levels after all processing."));
}

void LevelMeters::mouseExit (const juce::MouseEvent&)
{
    clearHelp();
}

} // namespace vexa
