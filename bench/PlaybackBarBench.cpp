// The message-thread cost of one timer tick of the playback bar and the
// output meters, in an instance without a library: the meter draining the
// level history after four audio blocks and painting; the four parameter
// followers each delivering a new host value to the state, the engine and
// the panels, and the bar painting. The budget is 1 ms per tick.

#include "controller/AppActions.h"
#include "engine/HostParameters.h"
#include "engine/TonalithPluginProcessor.h"
#include "support/TestHelpers.h"
#include "ui/sampleview/LevelMeters.h"
#include "ui/sampleview/PlaybackControls.h"

#include <benchmark/benchmark.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
using namespace vexa;

struct BarHost
{
    std::unique_ptr<TonalithPluginProcessor> processor { dynamic_cast<TonalithPluginProcessor*> (createPluginFilter()) };
    PlaybackControls bar;
    LevelMeters meters;

    BarHost()
    {
        test::runMessageLoopUntil ([this]
                                   { return ! processor->getController()->isStartingUp(); },
                                   60000);
        auto* actions = dynamic_cast<AppActions*> (processor->getController());
        ActionComponent::setActionsAndInit (bar, actions);
        ActionComponent::setActionsAndInit (meters, actions);
        bar.setSize (900, 48);
        meters.setSize (22, 110);
        meters.stopTimer();
        processor->setPlayConfigDetails (0, 2, 48000.0, 512);
        processor->prepareToPlay (48000.0, 512);
        test::flushMessages();
    }

    ~BarHost()
    {
        processor->releaseResources();
        test::flushMessages();
    }
};

void MeterTick (benchmark::State& state)
{
    BarHost host;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Image canvas (juce::Image::ARGB, 22, 110, true);

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int block = 0; block < 4; ++block)
            host.processor->processBlock (buffer, midi);
        state.ResumeTiming();

        host.meters.timerCallback();
        juce::Graphics g (canvas);
        host.meters.paintEntireComponent (g, false);
    }
}
BENCHMARK (MeterTick)->Unit (benchmark::kMicrosecond);

void PanelsTickWithNewHostValues (benchmark::State& state)
{
    BarHost host;
    auto& parameters = host.processor->getParameterState();
    juce::Image canvas (juce::Image::ARGB, 900, 48, true);
    int step = 0;

    for (auto _ : state)
    {
        ++step;
        for (const auto* id : { &HostParameters::transpose, &HostParameters::midiMode, &HostParameters::playbackMode,
                                &HostParameters::stretchType })
            parameters.getParameter (*id)->setValueNotifyingHost ((float) (step % 4) / 3.0f);

        host.bar.getTransposePanel().getTransposeFollower().deliver();
        host.bar.getMidiPanel().getMidiModeFollower().deliver();
        host.bar.getMidiPanel().getDirectionFollower().deliver();
        host.bar.getStretchPanel().getTypeFollower().deliver();
        juce::Graphics g (canvas);
        host.bar.paintEntireComponent (g, false);
    }
}
BENCHMARK (PanelsTickWithNewHostValues)->Unit (benchmark::kMicrosecond);
} // namespace
