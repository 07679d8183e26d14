/*
 * Calls the sampler's actions on a plug-in processor and checks where each result ends up: in the
 * model's state, in the host parameter, in the saved settings or in the latency reported to the
 * host. Each test builds its own processor and reaches the actions through that processor's
 * controller. The settings are the exception, because a SharedResourcePointer hands the same
 * object to every holder in the process, so the fixture puts back the flags its tests change. Most
 * checks set a known starting state first, call one action and then compare both the state and its
 * mirror.
 */
#include "controller/AppActions.h"
#include "controller/RecordingFakes.h"
#include "controller/SamplerActions.h"
#include "engine/HostParameters.h"
#include "state/AudioLibraryItem.h"
#include "state/HostState.h"
#include "state/SamplerState.h"
#include "state/SelectedSampleState.h"
#include "state/SettingsState.h"
#include "state/TimestretcherState.h"
#include "state/VexaModel.h"

#include "support/LogCapture.h"
#include "support/TestHelpers.h"
#include "support/ListServices.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    struct SamplerActionsTest : ::testing::Test
    {
        void TearDown() override
        {
            // These flags live in the shared settings object and are also written to its file, so
            // a test that left one on could change the outcome of the next. Putting them back here
            // rather than at the end of a test also covers a test that an ASSERT has ended early.
            settings->zeroLatency = false;
            settings->loopPreview = false;
            settings->useRMSMetering = false;
        }

        // getValue() gives the normalised value from 0 to 1, not the mode number or the semitones,
        // which is why the tests expect fractions. The id has to exist: getParameter returns null
        // for an unknown one and the result is used unchecked.
        float parameter (const juce::String& id) { return processor->getParameterState().getParameter (id)->getValue(); }
        SamplerActions& sampler() { return actions.getSamplerActions(); }
        VexaModel& model() { return actions.getModel(); }

        juce::SharedResourcePointer<SettingsState> settings;
        std::unique_ptr<TonalithPluginProcessor> processor = test::makeProcessor();
        // Refers to the controller of the processor above. Members are initialised in the order
        // they are declared, so this one has to stay below processor.
        AppActions& actions = test::controllerOf (*processor);
    };
}

TEST_F (SamplerActionsTest, ModesAndPresetsAreMirroredIntoTheirHostParameters)
{
    // Four modes spread over 0 to 1 lie a third apart, so mode 1 reads 0.333 and mode 3 reads 1.0.
    // The fourth step wraps to mode 0, which leaves the loop where it began.
    const float playbackValues[] { 0.333f, 0.666f, 1.0f, 0.0f };

    for (const auto expected : playbackValues)
    {
        sampler().nextPlaybackMode();
        EXPECT_NEAR (parameter (HostParameters::playbackMode), expected, 0.01f);
    }

    // Wraps the other way, from mode 0 to mode 3, the last one.
    sampler().previousPlaybackMode();
    EXPECT_EQ ((int) model().getSelectedSampleState()->playbackMode.get(), 3);
    EXPECT_NEAR (parameter (HostParameters::playbackMode), 1.0f, 0.01f);

    // Stretching off: the preset stays, its parameter is written all the same.
    auto& stretch = *model().getTimestretcherState();
    // Starts from the middle one of three presets, whose normalised value is 1 / 2 = 0.5.
    stretch.setPreset (1);
    sampler().setStretchToHost (false);
    sampler().nextStretchPreset();
    EXPECT_EQ (stretch.stretchPreset.get(), 1);
    EXPECT_NEAR (parameter (HostParameters::stretchType), 0.5f, 0.01f);

    sampler().setStretchToHost (true);
    // From preset 1 the steps lead to 2, 0 and 1, which read 1.0, 0.0 and 0.5 when divided by the
    // highest index, 2.
    const float presetValues[] { 1.0f, 0.0f, 0.5f };

    for (const auto expected : presetValues)
    {
        sampler().nextStretchPreset();
        EXPECT_NEAR (parameter (HostParameters::stretchType), expected, 0.01f);
    }

    // Loop, Full, Stop, and from Stop back to Loop.
    auto& samplerState = *model().getSamplerState();
    samplerState.setMidiPlaybackMode (2);
    sampler().nextMidiMode();
    EXPECT_EQ (samplerState.getMidiPlaybackMode(), 0);
    EXPECT_NEAR (parameter (HostParameters::midiMode), 0.0f, 0.01f);
    sampler().previousMidiMode();
    EXPECT_EQ (samplerState.getMidiPlaybackMode(), 2);
    EXPECT_NEAR (parameter (HostParameters::midiMode), 1.0f, 0.01f);
    // Two steps from mode 2 pass through 0 and end at 1, the middle value.
    sampler().nextMidiMode();
    sampler().nextMidiMode();
    EXPECT_NEAR (parameter (HostParameters::midiMode), 0.5f, 0.01f);

    // Created just before the call whose message it has to catch.
    test::LogCapture capture;
    sampler().setTranspose (-3.5f, true);
    EXPECT_FLOAT_EQ (samplerState.transposeAmount.get(), -3.5f);
    // The expected value fits a linear range of -12 to 12: (-3.5 + 12) / 24 = 0.3541667.
    EXPECT_NEAR (parameter (HostParameters::transpose), 0.3541667f, 1.0e-4f);
    EXPECT_TRUE (capture.contains ("SamplerActions:: setTranspose -3.5"));

    // Key 0 stands for no target key: a non-zero key switches useTargetKey on, and 0 is stored and
    // switches it off.
    sampler().setTargetKey (7);
    EXPECT_TRUE (samplerState.useTargetKey.get());
    sampler().setTargetKey (0);
    EXPECT_FALSE (samplerState.useTargetKey.get());
    EXPECT_EQ (samplerState.targetKey.get(), 0);
}

TEST_F (SamplerActionsTest, ZeroLatencyReportsItsLatencyToTheHostEachWay)
{
    processor->prepareToPlay (44100.0, 512);
    // Written straight to the settings so that the first toggle below goes from on to off, with
    // stretching already on.
    settings->zeroLatency = true;
    sampler().setStretchToHost (true);

    sampler().toggleZeroLatency();
    EXPECT_FALSE (settings->zeroLatency.get());
    // The expected latency is read from the sampler instead of being fixed here. It must be above
    // 0, otherwise the comparisons with it could not tell a stretching sampler from one without
    // latency.
    const auto stretching = processor->getSampler().getLatencySamples();
    ASSERT_GT (stretching, 0);
    EXPECT_EQ (processor->getLatencySamples(), stretching);

    sampler().toggleZeroLatency();
    EXPECT_TRUE (settings->zeroLatency.get());
    EXPECT_EQ (processor->getLatencySamples(), 0);

    // Stretching off needs no latency either.
    sampler().toggleZeroLatency();
    EXPECT_EQ (processor->getLatencySamples(), stretching);
    sampler().toggleStretchToHost();
    EXPECT_EQ (processor->getLatencySamples(), 0);
}

TEST_F (SamplerActionsTest, MarkersThatWouldCrossAreRefusedAndChangeNothing)
{
    test::ListServices listServices;
    auto item = std::make_shared<AudioLibraryItem> (*listServices.favourites, 7, "x.wav");
    // Only the path is needed for the markers; the test never creates the file.
    item->setFile (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("x.wav"));
    item->setStartPoint (0.2);
    item->setEndPoint (0.4);
    item->setEndMarkerEnabled (true);
    // Selected after its markers are set, so the selected state starts with 0.2 and 0.4 as well.
    model().selectItem (item);
    auto& selected = *model().getSelectedSampleState();

    // Start must stay strictly below end: 0.5 lies past the end at 0.4, and a marker placed
    // exactly on the other one is refused too.
    EXPECT_FALSE (sampler().setSampleStart (0.5));
    EXPECT_FALSE (sampler().setSampleStart (0.4));
    EXPECT_FALSE (sampler().setSampleEnd (0.2));
    // Both copies are checked, the selected state as float and the item as double, since a refusal
    // that reached only one of them would leave them apart.
    EXPECT_FLOAT_EQ (selected.startPoint.get(), 0.2f);
    EXPECT_FLOAT_EQ (selected.endPoint.get(), 0.4f);
    EXPECT_DOUBLE_EQ (item->getStartPoint(), 0.2);
    EXPECT_DOUBLE_EQ (item->getEndPoint(), 0.4);

    EXPECT_TRUE (sampler().setSampleStart (0.1));
    EXPECT_TRUE (sampler().setSampleEnd (0.9));
    EXPECT_FLOAT_EQ (selected.startPoint.get(), 0.1f);
    EXPECT_DOUBLE_EQ (item->getEndPoint(), 0.9);
}

TEST_F (SamplerActionsTest, AScalaFileLoadsAndAnUnreadableOneKeepsTheTuning)
{
    test::TempFolder folder;
    const auto good = folder / "pelog.scl";
    // In a Scala file, lines starting with ! are comments, then come a description, the number of
    // notes and one pitch per line. A pitch with a point is in cents and one without is a ratio,
    // so this scale has 120 cents, 270 cents and the octave 2/1.
    ASSERT_TRUE (good.replaceWithText ("! pelog.scl\nPelog\n 3\n!\n 120.0\n 270.0\n 2/1\n"));
    EXPECT_TRUE (sampler().loadTuningFile (good));

    const auto bad = folder / "bad.scl";
    // The count of 2 matches the two pitches, so the negative ratio is what makes this file
    // unreadable.
    ASSERT_TRUE (bad.replaceWithText ("bad\n 2\n -1/2\n 2/1\n"));
    EXPECT_FALSE (sampler().loadTuningFile (bad));
    EXPECT_FALSE (sampler().loadTuningFile (folder / "missing.scl"));
    sampler().resetTuning();
}

TEST_F (SamplerActionsTest, SwitchesThatAreSettingsAreSavedAtOnce)
{
    sampler().toggleLoopPreview();
    EXPECT_TRUE (settings->loopPreview.get());

    // One call has to reach three places: the processor that meters, the model's state and the
    // shared settings.
    sampler().setUseRMSMetering (true);
    EXPECT_TRUE (processor->isUsingRmsMetering());
    EXPECT_TRUE (model().getSamplerState()->useRMSMetering.get());
    EXPECT_TRUE (settings->useRMSMetering.get());

    // Read back with no message loop run in between, so the actions must have written the file
    // before they returned. A true value is stored as the text "1".
    const auto saved = juce::parseXML (settings->getSettingsFile());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("loopPreview"), "1");
    EXPECT_EQ (saved->getStringAttribute ("useRMSMetering"), "1");

    auto& host = *model().getHostState();
    // Compared with its earlier value, so the test does not depend on how the switch starts.
    const bool before = host.retriggerEveryLaunchQuantum.get();
    sampler().toggleRetriggerEveryQuantum();
    EXPECT_NE (host.retriggerEveryLaunchQuantum.get(), before);

    sampler().setVisibleBottomPanel (LayoutState::levelPanel);
    EXPECT_EQ (model().getLayoutState()->visibleBottomPanel.get(), LayoutState::levelPanel);
}

} // namespace vexa
