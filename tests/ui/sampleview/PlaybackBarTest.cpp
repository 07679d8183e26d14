/*
 * Tests the playback bar and the level meters against a real processor, sampler and state. A user
 * action goes through the controller to the state, the engine and the host parameter. Automation
 * goes the other way: a foreign thread sets a parameter, and a follower brings it into state and
 * widgets later, on the message thread. Many tests therefore run the message loop until a
 * condition holds, and listeners record on which thread the state changed. The bar under test is
 * created by the fixture, apart from the editor, while meters are built by the tests that need
 * them.
 */
#include "controller/SamplerActions.h"
#include "engine/EngineTestFiles.h"
#include "engine/HostParameters.h"
#include "engine/TimeStretchSampler.h"
#include "state/SamplerState.h"
#include "state/SelectedSampleState.h"
#include "state/TimestretcherState.h"
#include "ui/sampleview/LevelMeters.h"
#include "ui/sidepanel/MidiButton.h"
#include "ui/sampleview/PlaybackControls.h"
#include "ui/support/EditorFixture.h"
#include "ui/support/MouseEvents.h"

#include <thread>

namespace vexa
{

namespace
{
    // Counts what the processor tells the host of its parameters, from any thread.
    struct HostNotifications : juce::AudioProcessorListener
    {
        // Atomic because parameter callbacks arrive on the thread that set the parameter, while
        // the test reads the number on its own.
        std::atomic<int> changes { 0 };
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        // The listener interface requires this function; changes other than parameter values do
        // not matter to the count.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };

    // Records whether every change of the watched state nodes came on the message thread.
    struct StateThreads : juce::ValueTree::Listener
    {
        // Copies of a ValueTree refer to the same underlying node, but listeners belong to the
        // ValueTree object they were added to. The copies are therefore kept here for as long as
        // the recording runs, and the vector must not change after construction, since that could
        // move or drop them.
        std::vector<juce::ValueTree> nodes;
        std::atomic<int> changes { 0 }, offThread { 0 };

        explicit StateThreads (std::initializer_list<juce::ValueTree> watched)
            : nodes (watched)
        {
            for (auto& node : nodes)
                node.addListener (this);
        }
        ~StateThreads() override
        {
            // Removed from the very objects they were added to, before the nodes go away.
            for (auto& node : nodes)
                node.removeListener (this);
        }
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
        {
            ++changes;
            // Also counts as off the message thread when no message manager exists. The check is
            // made inside the callback, because ValueTree listeners are called on the thread that
            // makes the change.
            if (! juce::MessageManager::existsAndIsCurrentThread())
                ++offThread;
        }
    };

    // Sets a parameter to a plain value from a thread of its own, as host automation does.
    void automateFromAnotherThread (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
    {
        // The thread is joined before returning, so its captures by reference stay valid and the
        // parameter already has its new value when the caller goes on. State and widgets may still
        // lag behind, as they follow on the message thread.
        std::thread host ([&]
                          {
                              auto* parameter = state.getParameter (id);
                              // Hosts send normalised values from 0 to 1, so the plain value is
                              // converted by the parameter's own range first.
                              parameter->setValueNotifyingHost (parameter->convertTo0to1 (value)); });
        host.join();
    }
}

// Holds a bar of its own, wired to the editor fixture's actions, so a test can resize it freely
// and look at its pixels without the rest of the window.
struct PlaybackBar : test::EditorFixture
{
    std::unique_ptr<PlaybackControls> bar;

    void SetUp() override
    {
        // These tests need no files from a library, so it stays empty; it is set before the base
        // set-up, which runs next.
        librarySize = 0;
        EditorFixture::SetUp();
        // Start-up continues after the base set-up has returned. Waiting for its end keeps late
        // start-up changes from mixing with those a test makes.
        ASSERT_TRUE (test::runMessageLoopUntil ([this]
                                                { return ! actions().isStartingUp(); },
                                                20000));
        bar = std::make_unique<PlaybackControls>();
        // Connects the bar to the actions before it gets its size and before a test touches it;
        // its panels work on the models reached through them.
        ActionComponent::setActionsAndInit (*bar, &actions());
        bar->setSize (1000, 48);
        test::flushMessages();
    }

    void TearDown() override
    {
        // The bar uses the actions owned by the fixture, so it has to be gone before the base
        // class takes them down.
        bar.reset();
        EditorFixture::TearDown();
    }

    juce::AudioProcessorValueTreeState& parameters() { return processor->getParameterState(); }
    SamplerState& samplerState() { return *actions().getModel().getSamplerState(); }
    TimestretcherState& stretch() { return *actions().getModel().getTimestretcherState(); }
    SelectedSampleState& selected() { return *actions().getModel().getSelectedSampleState(); }
    TimeStretchSampler& sampler() { return *actions().getSampler(); }

    // Drawn at scale 1, so a pixel in the image has the same coordinates as in the bar.
    juce::Image snapshotBar() { return bar->createComponentSnapshot (bar->getLocalBounds(), true, 1.0f); }

    void click (juce::Button& button)
    {
        // triggerClick only posts the click; without the flush a check right after it would see
        // the old state.
        button.triggerClick();
        test::flushMessages();
    }
};

TEST_F (PlaybackBar, WideAt865AndNarrowAt864WithTheChosenPanelInAFrame)
{
    // The required width is the right edge of the last panel. The panels are 254, 224, 171 and 165
    // wide with gaps of 10: 254 + 10 + 224 + 10 + 171 + 10 + 165 = 844.
    EXPECT_EQ (bar->getRequiredWidth(), 844);
    EXPECT_EQ (bar->getMidiPanel().getBounds(), juce::Rectangle<int> (0, 6, 254, 32));

    // 865 is the smallest width that still shows the panels side by side; one pixel less, tested
    // below, replaces three of them with a selector and one chosen panel.
    bar->setSize (865, 48);
    ASSERT_TRUE (bar->isWideLayout());
    EXPECT_FALSE (bar->getSelector().isVisible());
    const struct
    {
        juce::Component* panel;
        juce::Rectangle<int> bounds;
    } wide[] = {
        { &bar->getStretchPanel(), { 264, 6, 224, 32 } },
        { &bar->getTransposePanel(), { 498, 6, 171, 32 } },
        { &bar->getNormalisePanel(), { 679, 6, 165, 32 } },
    };
    for (const auto& p : wide)
    {
        EXPECT_TRUE (p.panel->isVisible());
        EXPECT_EQ (p.panel->getBounds(), p.bounds);
    }
    // The panels end at y = 38, so a probe at y = 42 meets the frame if there is one and a
    // transparent pixel otherwise.
    EXPECT_EQ (snapshotBar().getPixelAt (300, 42).getAlpha(), 0) << "the wide layout paints no frame";

    layout().visibleBottomPanel = LayoutState::stretchPanel;
    bar->setSize (864, 48);
    ASSERT_FALSE (bar->isWideLayout());
    EXPECT_TRUE (bar->getSelector().isVisible());
    EXPECT_EQ (bar->getSelector().getBounds(), juce::Rectangle<int> (275, 15, 105, 32));
    EXPECT_TRUE (bar->getStretchPanel().isVisible());
    // The chosen panel sits 4 pixels right of the selector, which ends at 275 + 105 = 380.
    EXPECT_EQ (bar->getStretchPanel().getPosition(), juce::Point<int> (384, 6));
    EXPECT_FALSE (bar->getTransposePanel().isVisible());
    EXPECT_FALSE (bar->getNormalisePanel().isVisible());
    auto image = snapshotBar();
    EXPECT_EQ (image.getPixelAt (300, 42).getARGB(), 0xff000000u) << "the frame behind the selector";
    // The frame's width follows the panel inside it. For the stretch panel that is 349.5, which
    // covers x = 600; for the normalise panel it is 290.5, which covers 545 but no longer 600. The
    // same probe therefore shows later that the frame was redrawn.
    EXPECT_EQ (image.getPixelAt (600, 42).getARGB(), 0xff000000u) << "stretch panel: 224 + 125.5 wide";

    // "Level" from the selector: the normalise panel takes the stretch panel's place, the frame shrinks.
    bar->getSelector().runMenu = [] (juce::PopupMenu&, juce::Component*)
    { return 1002; };
    test::releaseMouse (bar->getSelector(), { 50, 10 });
    test::flushMessages();
    EXPECT_EQ (layout().visibleBottomPanel.get(), LayoutState::levelPanel);
    EXPECT_FALSE (bar->getStretchPanel().isVisible());
    EXPECT_TRUE (bar->getNormalisePanel().isVisible());
    EXPECT_EQ (bar->getNormalisePanel().getPosition(), juce::Point<int> (384, 6));
    image = snapshotBar();
    EXPECT_EQ (image.getPixelAt (545, 42).getARGB(), 0xff000000u);
    EXPECT_EQ (image.getPixelAt (600, 42).getAlpha(), 0) << "165 + 125.5 wide";

    // A dismissed menu changes nothing; widening keeps the choice for later.
    bar->getSelector().runMenu = [] (juce::PopupMenu&, juce::Component*)
    { return 0; };
    test::releaseMouse (bar->getSelector(), { 50, 10 });
    bar->setSize (1200, 48);
    EXPECT_FALSE (bar->getSelector().isVisible());
    EXPECT_TRUE (bar->getStretchPanel().isVisible());
    // The wide layout shows the panels regardless of the stored choice and does not overwrite it,
    // so narrowing the bar later can bring the same panel back.
    EXPECT_EQ (layout().visibleBottomPanel.get(), LayoutState::levelPanel);

    // A stored panel outside 0 to 2 shows none, and the frame only frames the selector.
    layout().visibleBottomPanel = (LayoutState::GlobalControl) 7;
    test::flushMessages();
    bar->setSize (700, 48);
    EXPECT_FALSE (bar->getStretchPanel().isVisible());
    EXPECT_FALSE (bar->getTransposePanel().isVisible());
    EXPECT_FALSE (bar->getNormalisePanel().isVisible());
    image = snapshotBar();
    // With no panel the frame ends between x = 385 and x = 395, just past the selector.
    EXPECT_EQ (image.getPixelAt (385, 42).getARGB(), 0xff000000u);
    EXPECT_EQ (image.getPixelAt (395, 42).getAlpha(), 0);
}

TEST_F (PlaybackBar, DawSyncAndTheStretchTypesReachTheEngine)
{
    auto& panel = bar->getStretchPanel();
    // Switched off explicitly, so the checks do not depend on what the state starts with. The type
    // controls must be disabled with it.
    stretch().stretchEnabled = false;
    test::flushMessages();
    EXPECT_FALSE (panel.getNextButton().isEnabled());
    EXPECT_FALSE (panel.getTypeLabel().isEnabled());

    click (panel.getSyncToggle());
    EXPECT_TRUE (stretch().stretchEnabled.get());
    EXPECT_TRUE (sampler().isStretchEnabled());
    EXPECT_TRUE (panel.getNextButton().isEnabled());

    // The arrows walk a ring of three types: next goes from 2 to 0 and previous from 0 to 2. The
    // steps run in this order, and each starts from the type the one before it left.
    const struct
    {
        juce::Button* arrow;
        int preset;
        const char* name;
    } steps[] = {
        { &panel.getNextButton(), 1, "Drums" },
        { &panel.getNextButton(), 2, "Smooth" },
        { &panel.getNextButton(), 0, "Normal" },
        { &panel.getPreviousButton(), 2, "Smooth" },
        { &panel.getPreviousButton(), 1, "Drums" },
    };
    for (const auto& step : steps)
    {
        click (*step.arrow);
        EXPECT_EQ (stretch().stretchPreset.get(), step.preset);
        EXPECT_EQ (panel.getTypeLabel().getText(), step.name);
        // The engine's options are compared with those worked out from the state, so a type that
        // is shown but never handed to the engine fails here.
        EXPECT_TRUE (sampler().getStretchOptions() == StretchOptions::fromState (stretch())) << step.name;
        // The raw parameter is a float, so it is rounded before the comparison with the type's
        // index.
        EXPECT_EQ (juce::roundToInt (parameters().getRawParameterValue (HostParameters::stretchType)->load()), step.preset);
    }

    // Off and on again keeps the type.
    click (panel.getSyncToggle());
    EXPECT_FALSE (sampler().isStretchEnabled());
    click (panel.getSyncToggle());
    EXPECT_EQ (panel.getTypeLabel().getText(), "Drums");
}

TEST_F (PlaybackBar, StretchTypeAutomationFromAnotherThreadReachesTheEngineOnlyWithDawSyncOn)
{
    stretch().stretchEnabled = false;
    stretch().setPreset (0);
    automateFromAnotherThread (parameters(), HostParameters::stretchType, 2.0f);
    // Delivers the pending automation now instead of waiting for it. Without this the type could
    // still be 0 merely because the change had not arrived, and the check would prove nothing.
    bar->getStretchPanel().getTypeFollower().deliver();
    test::flushMessages();
    EXPECT_EQ (stretch().stretchPreset.get(), 0) << "DAW Sync off: automation changes nothing";

    actions().getSamplerActions().setStretchToHost (true);
    test::flushMessages();
    // Created after the test's own changes, so what it records from here on comes from the
    // automation.
    StateThreads threads { stretch().getState() };
    automateFromAnotherThread (parameters(), HostParameters::stretchType, 1.0f);
    ASSERT_TRUE (test::runMessageLoopUntil ([this]
                                            { return stretch().stretchPreset.get() == 1; },
                                            test::generousWaitMs));
    EXPECT_TRUE (sampler().getStretchOptions() == StretchOptions::fromState (stretch()));
    test::flushMessages();
    EXPECT_EQ (bar->getStretchPanel().getTypeLabel().getText(), "Drums");
    EXPECT_EQ (threads.offThread.load(), 0) << "the state is changed on the message thread only";
}

TEST_F (PlaybackBar, TransposeAutomationFromAnotherThreadShowsWithinATickAndIsNotEchoed)
{
    // Keeps the follower's interval at 100 ms or less, so automation shows up without a noticeable
    // delay. The wait further down is generous so that a slow machine does not fail the test.
    EXPECT_LE (TransposePanel::followIntervalMs, 100);
    auto& field = bar->getTransposePanel().getTransposeField();
    EXPECT_EQ (field.getText(), "0:00");

    HostNotifications host;
    processor->addListener (&host);
    StateThreads threads { samplerState().getState() };
    automateFromAnotherThread (parameters(), HostParameters::transpose, 0.5f);
    // Setting the parameter tells the listeners once. The count must still be 1 after the display
    // has followed; a second notification would mean that the followed value was sent back to the
    // host.
    EXPECT_EQ (host.changes.load(), 1);

    const auto start = juce::Time::getMillisecondCounter();
    // The field shows semitones and cents, so 0.5 semitones appear as "+0:50".
    ASSERT_TRUE (test::runMessageLoopUntil ([&field]
                                            { return field.getText() == "+0:50"; },
                                            test::generousWaitMs));
    const auto took = juce::Time::getMillisecondCounter() - start;
    test::flushMessages();
    // The listener is a local object and must be taken off the processor before it goes out of
    // scope.
    processor->removeListener (&host);

    EXPECT_EQ (host.changes.load(), 1) << "the value is not written back to the host";
    EXPECT_FLOAT_EQ (samplerState().transposeAmount.get(), 0.5f);
    // Makes sure that the recorder saw something; otherwise zero changes off the thread would pass
    // without any change at all.
    EXPECT_GT (threads.changes.load(), 0);
    EXPECT_EQ (threads.offThread.load(), 0) << "the state is changed on the message thread only";
    EXPECT_FLOAT_EQ (parameters().getRawParameterValue (HostParameters::transpose)->load(), 0.5f);
    // The delay is written to the test report for information and does not decide the result.
    RecordProperty ("millisecondsToShow", (int) took);
}

TEST_F (PlaybackBar, TheTransposeFieldResetsClampsAndDragsInWholeSemitones)
{
    auto& field = bar->getTransposePanel().getTransposeField();
    // Builds an event on the field at a given height, with the modifiers and click count to
    // pretend. The handlers are then called directly, so no real mouse is needed.
    const auto event = [&field] (float y, juce::ModifierKeys mods, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 2.0f, y }, mods, 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &field, &field, now, { 2.0f, y }, now, clicks, false);
    };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

    // A release with a click count of two opens the text editor. The typed 20 is limited to 12, in
    // the text as well as in the host parameter.
    field.mouseUp (event (5.0f, left, 2));
    field.getEditor().setText ("20", false);
    field.getEditor().onReturnKey();
    EXPECT_EQ (field.getText(), "+12:00");
    EXPECT_FLOAT_EQ (parameters().getRawParameterValue (HostParameters::transpose)->load(), 12.0f);

    // Alt on the press resets the value; the plain release that follows must not change it again.
    field.mouseDown (event (5.0f, left.withFlags (juce::ModifierKeys::altModifier)));
    field.mouseUp (event (5.0f, left));
    EXPECT_EQ (field.getText(), "0:00");

    const auto shift = left.withFlags (juce::ModifierKeys::shiftModifier);
    // Moving up 40 pixels is worth 1.6 semitones, or 0.04 a pixel. With shift held the result is
    // rounded to whole semitones, so the state receives 2.
    field.mouseDown (event (100.0f, shift));
    field.mouseDrag (event (60.0f, shift)); // +1.6
    field.mouseUp (event (60.0f, shift));
    EXPECT_FLOAT_EQ (samplerState().transposeAmount.get(), 2.0f);
}

TEST_F (PlaybackBar, TheTargetKeyMenu)
{
    auto& keys = bar->getTransposePanel().getKeyDropdown();
    // Zero stands for a sample without a key. There is nothing to transpose from then, so dropdown
    // and tick box are disabled and the tooltip says what is missing.
    selected().sampleKey = 0;
    test::flushMessages();
    EXPECT_FALSE (keys.isEnabled());
    EXPECT_FALSE (keys.getTickBox().isEnabled());
    EXPECT_EQ (keys.getTooltip(), "Select a sample with a key");

    selected().sampleKey = 5;
    test::flushMessages();
    ASSERT_TRUE (keys.isEnabled());
    EXPECT_EQ (keys.getTooltip(), "Transpose to target key");

    juce::StringArray shown;
    // Records the items that the menu offers, then answers with the seventh one. The ids run from
    // 1001 for C to 1012 for B, so 1007 is F# and is stored as target key 7.
    keys.runMenu = [&shown] (juce::PopupMenu& menu, juce::Component*)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            shown.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
        return 1007;
    };
    test::releaseMouse (keys, { 30, 8 });
    EXPECT_EQ (shown.size(), 12);
    EXPECT_EQ (shown[0], "1001 C");
    EXPECT_EQ (shown[11], "1012 B");
    EXPECT_EQ (keys.getKeyText(), "F#");
    EXPECT_TRUE (keys.getTickBox().getToggleState());
    EXPECT_EQ (samplerState().targetKey.get(), 7);
    EXPECT_TRUE (samplerState().useTargetKey.get());

    // A sample without a key disables the dropdown; the stored target key stays.
    selected().sampleKey = 0;
    test::flushMessages();
    // The sample's key decides whether the dropdown can be used, not what is stored in it, so the
    // choice outlives a sample without a key.
    EXPECT_EQ (samplerState().targetKey.get(), 7);
    selected().sampleKey = 5;
    test::flushMessages();

    keys.runMenu = [] (juce::PopupMenu&, juce::Component*)
    { return 0; };
    // Here a dismissed menu is not neutral as it is for the panel selector: it clears the target
    // key and unticks the box.
    test::releaseMouse (keys, { 30, 8 });
    EXPECT_EQ (keys.getKeyText(), "Key");
    EXPECT_FALSE (keys.getTickBox().getToggleState());
    EXPECT_EQ (samplerState().targetKey.get(), 0);
    EXPECT_FALSE (samplerState().useTargetKey.get());
}

TEST_F (PlaybackBar, MidiModeAndDirectionAutomationFromAnotherThread)
{
    auto& panel = bar->getMidiPanel();
    actions().getSamplerActions().setMidiMode (SamplerState::midiModeFull);
    test::flushMessages();
    EXPECT_EQ (panel.getModeLabel().getText(), "Full");
    // Watches three nodes, because the MIDI mode and the playback direction live in different
    // parts of the state.
    StateThreads threads { samplerState().getState(), selected().getState(), stretch().getState() };

    automateFromAnotherThread (parameters(), HostParameters::midiMode, 0.0f);
    // The label changes last in what the test waits for, so state and engine can be checked as
    // soon as it reads "Loop".
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            { return panel.getModeLabel().getText() == "Loop"; },
                                            test::generousWaitMs));
    EXPECT_EQ (samplerState().getMidiPlaybackMode(), SamplerState::midiModeLoop);
    EXPECT_EQ (sampler().getMidiPlaybackMode(), SamplerState::midiModeLoop);

    automateFromAnotherThread (parameters(), HostParameters::playbackMode, 1.0f);
    ASSERT_TRUE (test::runMessageLoopUntil ([&]
                                            { return panel.getPlaybackModeWidget().getMode() == 1; },
                                            test::generousWaitMs));
    EXPECT_EQ ((int) selected().playbackMode.get(), 1);
    EXPECT_EQ (sampler().getPlaybackMode(), 1);
    EXPECT_EQ (threads.offThread.load(), 0) << "the state is changed on the message thread only";

    // The label cycles Full, Stop, Loop; the previous arrow goes back.
    actions().getSamplerActions().setMidiMode (SamplerState::midiModeFull);
    auto& label = panel.getModeLabel();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent onLabel (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                    juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &label,
                                    &label, now, { 5.0f, 5.0f }, now, 1, false);
    // Starts from Full, so the first click gives Stop and the third is back at Full. The previous
    // arrow then goes from Full to Loop, the reverse of the last step.
    for (const auto* expected : { "Stop", "Loop", "Full" })
    {
        label.mouseUp (onLabel);
        test::flushMessages();
        EXPECT_EQ (panel.getModeLabel().getText(), expected);
    }
    click (panel.getPreviousButton());
    EXPECT_EQ (panel.getModeLabel().getText(), "Loop");
}

TEST_F (PlaybackBar, AutomationOfEveryParameterAt1kHzWhileTheUserDragsEndsOnTheNewestValues)
{
    auto& field = bar->getTransposePanel().getTransposeField();
    // Written by the host thread and read by the drag loop, which ends when it turns true.
    std::atomic<bool> done { false };
    constexpr int changes = 400;
    StateThreads threads { samplerState().getState(), selected().getState(), stretch().getState() };

    std::thread host ([&]
                      {
                          // A fixed seed gives the same values on each run; how they interleave
                          // with the drags still varies.
                          juce::Random random (7);
                          for (int i = 0; i < changes; ++i)
                          {
                              // Sends one random normalised value to each of the four parameters
                              // per round, 1,600 notifications in 400 rounds, with a pause of
                              // about a millisecond between rounds.
                              for (const auto* id : { &HostParameters::transpose, &HostParameters::midiMode,
                                                      &HostParameters::playbackMode, &HostParameters::stretchType })
                                  parameters().getParameter (*id)->setValueNotifyingHost (random.nextFloat());
                              std::this_thread::sleep_for (std::chrono::milliseconds (1));
                          }
                          done = true; });

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const auto event = [&field, left] (float y)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 2.0f, y }, left, 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &field, &field, now, { 2.0f, y }, now, 1, false);
    };
    field.mouseDown (event (0.0f));
    // Drags up and down while the host thread is sending: y grows by 3 a step and wraps at 300, so
    // the position sweeps from -150 to 147. Running the message loop for 2 ms each time gives the
    // followers a chance to work in the middle of the drag.
    for (float y = 0.0f; ! done; y += 3.0f)
    {
        field.mouseDrag (event (std::fmod (y, 300.0f) - 150.0f));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    field.mouseUp (event (0.0f));
    // After the join no new host values can arrive, so what follows has a fixed end state to
    // settle on.
    host.join();

    // The user's last drag step and the host's last value race; whichever came
    // last, state, engine and parameter agree once the followers delivered.
    ASSERT_TRUE (test::runMessageLoopUntil (
        [&]
        {
            // The values are read anew on each attempt, and the condition holds only when all of
            // them agree in the same pass. The transposition is compared exactly, since it is
            // copied and not recalculated; the modes are rounded to whole numbers first.
            const auto transpose = parameters().getRawParameterValue (HostParameters::transpose)->load();
            const auto midi = juce::roundToInt (parameters().getRawParameterValue (HostParameters::midiMode)->load());
            const auto direction = juce::roundToInt (parameters().getRawParameterValue (HostParameters::playbackMode)->load());
            return samplerState().transposeAmount.get() == transpose && samplerState().getMidiPlaybackMode() == midi
                   && sampler().getMidiPlaybackMode() == midi && sampler().getPlaybackMode() == direction;
        },
        test::generousWaitMs));
    test::flushMessages();
    EXPECT_EQ (field.getText(), TransposeScrub::toText (samplerState().transposeAmount.get()));
    EXPECT_EQ (threads.offThread.load(), 0);
}

TEST_F (PlaybackBar, TheNormaliseTickBoxEnablesTheLevelField)
{
    auto& panel = bar->getNormalisePanel();
    auto& level = panel.getLevelField();
    EXPECT_EQ (level.getText(), "-4.00dB");
    EXPECT_EQ (level.getPosition(), juce::Point<int> (100, 11));

    // The start state of the box is read and not assumed. The click must invert it, and a second
    // click follows if the box was on, so the level field is enabled for the drag in either case.
    const bool initially = panel.getTickBox().getToggleState();
    click (panel.getTickBox());
    EXPECT_EQ (samplerState().useNormalise.get(), ! initially);
    EXPECT_EQ (level.isEnabled(), ! initially);
    if (initially)
        click (panel.getTickBox());
    ASSERT_TRUE (level.isEnabled());

    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const auto event = [&level] (float y, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 2.0f, y }, mods, 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &level, &level, now, { 2.0f, y }, now, 1, false);
    };
    // Dragging up by 100 pixels raises the level from -4.00 to 0.00 dB. An alt press afterwards
    // brings the default of -4.00 dB back.
    level.mouseDown (event (100.0f, left));
    level.mouseDrag (event (0.0f, left));
    level.mouseUp (event (0.0f, left));
    EXPECT_EQ (level.getText(), "0.00dB");
    level.mouseDown (event (0.0f, left.withFlags (juce::ModifierKeys::altModifier)));
    level.mouseUp (event (0.0f, left));
    EXPECT_EQ (level.getText(), "-4.00dB");

    click (panel.getTickBox());
    EXPECT_FALSE (level.isEnabled());
    EXPECT_EQ (level.getText(), "-4.00dB") << "keeps its value";
}

//==============================================================================
TEST_F (PlaybackBar, MetersRiseWithAudioThroughTheProcessorAndFallWhenItStops)
{
    LevelMeters meters;
    ActionComponent::setActionsAndInit (meters, &actions());
    meters.setSize (22, 110);
    // Stopping the timer leaves the test in charge of the ticks, which the fall rates below are
    // counted in.
    meters.stopTimer(); // ticked by hand below

    test::TempFolder files;
    // A constant signal of 0.5 has the same peak in each block, so the expected level does not
    // depend on which part of the file is playing.
    const auto wav = test::writeWav (files.get().getChildFile ("half.wav"), 44100.0, 1, 44100, test::constant (0.5f));
    processor->setPlayConfigDetails (0, 2, 44100.0, 512);
    processor->prepareToPlay (44100.0, 512);
    actions().getSamplerActions().setStretchToHost (false);
    auto item = test::makeItem (wav);
    sampler().setSampleFile (*item);
    // The file is loaded in the background; triggering before it is ready could leave the blocks
    // below silent.
    ASSERT_TRUE (sampler().waitUntilLoaded (10000));
    sampler().trigger();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Twenty blocks of 512 samples are 10,240 samples, about a quarter of a second at 44,100 Hz,
    // enough for the level to settle within the tolerance below.
    for (int block = 0; block < 20; ++block)
        processor->processBlock (buffer, midi);
    meters.timerCallback();

    const auto peak = LevelMeters::toScale (0.5);
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_NEAR (meters.getChannel (channel).shown, peak, 0.03) << channel;
        // While the level is not falling, the marker sits exactly on top of the bar.
        EXPECT_NEAR (meters.getChannel (channel).hold, meters.getChannel (channel).shown, 1e-9);
        EXPECT_FALSE (meters.getChannel (channel).clipped);
    }

    // No new blocks: the bar falls 0.05 a tick; the marker holds 25 ticks, then falls 0.01 a tick.
    const auto shown = meters.getChannel (0).shown;
    const auto hold = meters.getChannel (0).hold;
    // The bar falls from the first tick and stops at zero; even a full bar would be there after 20
    // ticks. The marker stays for 25 ticks, so after 26 it has dropped by a single step of 0.01.
    for (int tick = 1; tick <= 26; ++tick)
    {
        meters.timerCallback();
        EXPECT_NEAR (meters.getChannel (0).shown, juce::jmax (0.0, shown - 0.05 * tick), 1e-9) << tick;
    }
    EXPECT_NEAR (meters.getChannel (0).hold, hold - 0.01, 1e-9);
}

TEST_F (PlaybackBar, MetersClipAboveFullScaleAndTheMenuSwitchesPeakAndRms)
{
    LevelMeters meters;
    ActionComponent::setActionsAndInit (meters, &actions());
    meters.setSize (22, 110);
    meters.stopTimer();
    actions().getSamplerActions().setUseRMSMetering (false);

    // The two levels go to channels 0 and 1. Exactly 1.0 is still full scale without clipping;
    // 1.01 sets the clip flag, while the shown value stays limited to 1.0.
    meters.takeLevels (1.0, 1.01);
    EXPECT_FALSE (meters.getChannel (0).clipped) << "exactly full scale";
    EXPECT_TRUE (meters.getChannel (1).clipped);
    EXPECT_DOUBLE_EQ (meters.getChannel (1).shown, 1.0);
    // The clip colour has to appear at the very top of the second channel. A plain click, sent
    // next, clears the flag.
    EXPECT_EQ (meters.createComponentSnapshot (meters.getLocalBounds()).getPixelAt (14, 0).getARGB(), 0xffff4203u);
    test::releaseMouse (meters, { 5, 5 });
    EXPECT_FALSE (meters.getChannel (1).clipped);

    // Sets the clip flag again, so that a dismissed menu can be seen to leave it alone. A right
    // click opens the menu and must not clear the flag as a left click does.
    meters.takeLevels (1.01, 0.5);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    bool peakTicked = false;
    meters.runMenu = [&peakTicked] (juce::PopupMenu& menu, juce::Component*)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == 1000)
                peakTicked = it.getItem().isTicked && it.getItem().text == "Peak level";
        return 0;
    };
    test::releaseMouse (meters, { 5, 5 }, right);
    EXPECT_TRUE (peakTicked);
    EXPECT_TRUE (meters.getChannel (0).clipped) << "a dismissed menu changes nothing";

    meters.runMenu = [] (juce::PopupMenu&, juce::Component*)
    { return 1001; };
    test::releaseMouse (meters, { 5, 5 }, right);
    EXPECT_TRUE (processor->isUsingRmsMetering());
    EXPECT_TRUE (samplerState().useRMSMetering.get());
    // Peak and RMS values cannot be compared with each other, so switching starts both channels
    // from nothing: bar, marker, hold counter and clip flag.
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& c = meters.getChannel (channel);
        EXPECT_EQ (c.shown, 0.0);
        EXPECT_EQ (c.hold, 0.0);
        EXPECT_EQ (c.holdCounter, 0);
        EXPECT_FALSE (c.clipped);
    }

    meters.runMenu = [] (juce::PopupMenu&, juce::Component*)
    { return 1000; };
    test::releaseMouse (meters, { 5, 5 }, right);
    EXPECT_FALSE (processor->isUsingRmsMetering());
}

TEST_F (PlaybackBar, MeterScaleLinesFollowTheViewSize)
{
    LevelMeters meters;
    ActionComponent::setActionsAndInit (meters, &actions());
    meters.setSize (22, 110);
    const struct
    {
        LayoutState::ViewSize size;
        float factor;
    } cases[] = { { LayoutState::smallest, 0.5f }, { LayoutState::small, 0.666f }, { LayoutState::medium, 0.8f }, { LayoutState::large, 0.9f } };
    for (const auto& c : cases)
    {
        // The factor is worked out from the layout state when asked for, so no flush or repaint is
        // needed between the cases.
        layout().sampleInfoAreaSize = c.size;
        EXPECT_FLOAT_EQ (meters.scaleFactor(), c.factor) << (int) c.size;
    }
    // The scale is even in decibels and not in amplitude: -32 dB, an amplitude of about 0.025,
    // lies at the middle. Silence has no decibel value and must still give 0, and so does 1.0e-9,
    // or -180 dB, which lies below the scale.
    EXPECT_DOUBLE_EQ (LevelMeters::toScale (0.0), 0.0);
    EXPECT_DOUBLE_EQ (LevelMeters::toScale (1.0), 1.0);
    EXPECT_NEAR (LevelMeters::toScale (std::pow (10.0, -32.0 / 20.0)), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ (LevelMeters::toScale (1.0e-9), 0.0);
}

TEST (MidiButton, IsTheGreySocketNamedMidi)
{
    MidiButton button;
    button.setSize (27, 27);
    EXPECT_EQ (button.getName(), "midi");
    EXPECT_EQ (button.getTooltip(), "MIDI activity indicator");
    const auto image = button.createComponentSnapshot (button.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (13, 20).getARGB(), 0xff525252u);
    // The corner stays transparent, so what lies behind the button shows through around the
    // socket.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}

} // namespace vexa

namespace vexa
{

TEST_F (PlaybackBar, ContextHelpOfThePanels)
{
    // Calls the handler directly with an event that names the component under the mouse, so the
    // real mouse position plays no part.
    const auto enter = [] (juce::Component& listener, juce::Component& over)
    {
        const auto now = juce::Time::getCurrentTime();
        listener.mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f,
                                               0.0f, 0.0f, 0.0f, &over, &over, now, {}, now, 1, false));
    };
    auto& stretchPanel = bar->getStretchPanel();
    auto& midiPanel = bar->getMidiPanel();
    auto& transposePanel = bar->getTransposePanel();

    const struct
    {
        // Buttons are put into their hover state, which tells their listeners, while the labels
        // and fields get a mouse enter event. The lambdas capture local references and are used
        // only within this test.
        std::function<void()> hover;
        const char* title;
        const char* text;
    } cases[] = {
        { [&]
          { stretchPanel.getNextButton().setState (juce::Button::buttonOver); },
          "Sync Mode", "Cycle to next sync mode." },
        { [&]
          { stretchPanel.getSyncToggle().setState (juce::Button::buttonOver); },
          "Tempo Sync",
          "Sample length will be stretched or compressed to match DAW tempo." },
        { [&]
          { enter (stretchPanel.getTypeLabel(), stretchPanel.getTypeLabel()); },
          "Stretch Mode",
          "\"Normal\"- Works well for a wide range of material.\n\"Drums\"- Best for drums and percussive "
          "material.\n\"Smooth\"- Good for pads and removing transients." },
        { [&]
          { midiPanel.getPreviousButton().setState (juce::Button::buttonOver); },
          "MIDI Mode",
          "Cycle to previous MIDI playback mode." },
        { [&]
          { enter (midiPanel.getModeLabel(), midiPanel.getModeLabel()); },
          "MIDI Mode",
          "\"Loop\"- playback loops until note end.\n\"Full\"- plays full sample once at note on.\n\"Stop\"- plays "
          "until note end. " },
        { [&]
          { enter (midiPanel.getPlaybackModeWidget(), midiPanel.getPlaybackModeWidget()); },
          "Playback Mode",
          "Playback mode sets the current sample to play forward, reverse, forward-reverse pingpong or "
          "reverse-forward pingpong." },
        { [&]
          { enter (transposePanel.getTransposeField(), transposePanel.getTransposeField()); },
          "Global Transpose",
          "Choose the semitones:cents amount to transpose.  This control is separate to the target key control.  "
          "Hold shift to transpose by whole semitones.  Alt + Click resets to zero." },
        { [&]
          { enter (transposePanel.getKeyDropdown(), transposePanel.getKeyDropdown()); },
          "Transpose to Key",
          "Choose a target key that sounds will be automatically transposed to.  The semitones control acts in "
          "addition to this control." },
        { [&]
          { bar->getNormalisePanel().getTickBox().setState (juce::Button::buttonOver); },
          "Normalization Enable",
          "Enable/disable global sample level normalization.  Filters may add additional gain." },
        { [&]
          { enter (bar->getNormalisePanel().getLevelField(), bar->getNormalisePanel().getLevelField()); },
          "Normalization Level",
          "Set the level to which all samples will be normalized for playback.  Filters may add additional gain." },
        { [&]
          { enter (bar->getSelector(), bar->getSelector()); },
          "Select Global Effect",
          "Selects which global effect is shown. Resize the UI to see all global effects at once." },
    };
    for (const auto& c : cases)
    {
        // Cleared before each hover, so a component that sets no help cannot pass with the text of
        // the one before. Two neighbouring cases share the title "MIDI Mode" and would hide that.
        layout().helpParameter = "";
        layout().helpText = "";
        c.hover();
        EXPECT_EQ (layout().helpParameter.get(), c.title);
        EXPECT_EQ (layout().helpText.get(), c.text) << c.title;
    }

    // A button back to normal clears the help.
    stretchPanel.getNextButton().setState (juce::Button::buttonOver);
    stretchPanel.getNextButton().setState (juce::Button::buttonNormal);
    EXPECT_EQ (layout().helpParameter.get(), "");
    EXPECT_EQ (layout().helpText.get(), "");
}

TEST_F (PlaybackBar, TheKeyTickBoxClearsTheTargetKeyAndThePlaybackArrowsCycleTheDirection)
{
    auto& keys = bar->getTransposePanel().getKeyDropdown();
    // The dropdown can be used only for a sample with a key, so one is set before the target key.
    selected().sampleKey = 3;
    actions().getSamplerActions().setTargetKey (4);
    keys.showTargetKeyInUse (true);
    test::flushMessages();

    // A click on the ticked box turns it off, and the release clears the target key.
    keys.getTickBox().setToggleState (false, juce::dontSendNotification);
    const auto now = juce::Time::getCurrentTime();
    // A real click flips the box first and then reports the release, so the test does both by hand
    // in that order. The event names the tick box, while the dropdown receives it as the listener.
    keys.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                    juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                    &keys.getTickBox(), &keys.getTickBox(), now, { 5.0f, 5.0f }, now, 1, false));
    EXPECT_EQ (samplerState().targetKey.get(), 0);
    EXPECT_EQ (keys.getKeyText(), "Key");

    auto& widget = bar->getMidiPanel().getPlaybackModeWidget();
    actions().getSamplerActions().setPlaybackMode (0);
    test::flushMessages();
    // Going back from 0 wraps to 3 and then counts down, so each of the four directions is reached
    // once. State, engine and widget must agree at each step.
    for (const int expected : { 3, 2, 1, 0 })
    {
        click (widget.getPreviousButton());
        EXPECT_EQ ((int) selected().playbackMode.get(), expected);
        EXPECT_EQ (sampler().getPlaybackMode(), expected);
        EXPECT_EQ (widget.getMode(), expected);
    }
    click (widget.getNextButton());
    EXPECT_EQ (widget.getMode(), 1);
    // The arrow's choice has to reach the host parameter too, so that the host sees what the user
    // picked.
    EXPECT_EQ (juce::roundToInt (parameters().getRawParameterValue (HostParameters::playbackMode)->load()), 1);
}

} // namespace vexa
