/*
 * Runs a whole TonalithPluginProcessor the way a host would, through bus queries, prepareToPlay,
 * processBlock, state saves and restores and editor creation, and checks the buffers, the log,
 * recorded events and saved trees. Tests that need a working engine first pump the message loop
 * until the controller has started up, since a block rendered earlier is silent and keeps its
 * MIDI. What the audio call passes on to the message thread, such as latency and note changes,
 * shows up after the loop has run again. The log and the settings are shared objects, so their
 * content can outlast or affect more than one processor.
 */
#include "controller/AppActions.h"
#include "controller/StartupReport.h"
#include "controller/RecordingFakes.h"
#include "engine/EngineTestFiles.h"
#include "engine/HostParameters.h"
#include "engine/TonalithPluginProcessor.h"
#include "state/AudioLibraryItem.h"
#include "state/DataFolder.h"
#include "state/SettingsState.h"
#include "state/AudioFiltersState.h"
#include "state/DragOptionState.h"
#include "state/HostState.h"
#include "state/LayoutState.h"
#include "state/LibraryTreeState.h"
#include "state/LocationFilterState.h"
#include "state/MidiState.h"
#include "state/SamplerState.h"
#include "state/SearchFilterState.h"
#include "state/SelectedSampleState.h"
#include "state/TimestretcherState.h"
#include "controller/PluginStateStore.h"
#include "state/UserAccountState.h"
#include "state/VexaModel.h"
#include "support/ChangeCounter.h"
#include "support/TestHelpers.h"
#include "support/ListServices.h"

#include <gtest/gtest.h>

#include <limits>

namespace vexa
{

namespace
{
    // The shared pointer lives just for this call. A test that reads the log after its processors
    // are gone has to hold a MainLog pointer of its own, or the log object may be built anew in
    // between.
    juce::String logText()
    {
        return juce::SharedResourcePointer<MainLog>()->getLogFile().loadFileAsString();
    }

    // Returns the result of the pump, so callers assert on it and stop there instead of rendering
    // into a processor that is still starting.
    bool waitUntilStarted (TonalithPluginProcessor& processor)
    {
        return test::runMessageLoopUntil ([&processor] { return ! processor.getController()->isStartingUp(); });
    }

    // Gives every channel a known content, so a later silence check proves that the processor
    // wrote the samples and did not just leave them alone.
    void fill (juce::AudioBuffer<float>& buffer, float value)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, buffer.getNumSamples());
    }
}

TEST (TonalithPluginProcessor, IsAStereoInstrumentWithMidiInAndOneUnnamedProgram)
{
    auto processor = test::makeProcessor();

    EXPECT_EQ (processor->getName(), "Vexa Tonalith");
    // The flag selects the direction: true counts input buses, false output buses.
    EXPECT_EQ (processor->getBusCount (true), 0);
    ASSERT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Ouput");
    EXPECT_EQ (processor->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "");
    EXPECT_TRUE (processor->hasEditor());
}

TEST (TonalithPluginProcessor, RefusesMonoOutputsAndIgnoresInputs)
{
    auto processor = test::makeProcessor();
    using Set = juce::AudioChannelSet;

    juce::AudioProcessor::BusesLayout mono;
    mono.outputBuses.add (Set::mono());
    EXPECT_FALSE (processor->checkBusesLayoutSupported (mono));

    juce::AudioProcessor::BusesLayout stereo;
    stereo.outputBuses.add (Set::stereo());
    EXPECT_TRUE (processor->checkBusesLayoutSupported (stereo));

    auto withInputs = stereo;
    withInputs.inputBuses.add (Set::mono());
    // Asks the override directly. checkBusesLayoutSupported also compares the number of buses with
    // the processor's own, so it would turn this layout down before the override saw the input
    // bus.
    EXPECT_TRUE (processor->isBusesLayoutSupported (withInputs));
}

TEST (TonalithPluginProcessor, WritesItsStartUpBlockAndCountsLiveInstances)
{
    auto first = test::makeProcessor();
    EXPECT_EQ (first->getInstanceIndex(), 0);
    auto second = test::makeProcessor();
    EXPECT_EQ (second->getInstanceIndex(), 1);

    const auto lines = juce::StringArray::fromLines (logText());
    // indexOf finds the first block in the file, the one written for the first instance, hence the
    // count of 1 three lines below it. It returns -1 when the line is absent, so the assertion
    // must come before the lines after it are indexed.
    const auto start = lines.indexOf ("Processor:: INFO BLOCK START **************************");
    ASSERT_GE (start, 0);
    EXPECT_TRUE (lines[start + 1].startsWith ("Version 1.5.2 ")) << lines[start + 1];
    EXPECT_EQ (lines[start + 2], "Platform: " + juce::SystemStats::getOperatingSystemName());
    EXPECT_EQ (lines[start + 3], "Num instances 1");
    EXPECT_EQ (lines[start + 4], "Processor:: INFO BLOCK END ****************************");
    EXPECT_TRUE (lines.contains ("Num instances 2"));

    // With the first gone, one instance is left, so the third gets index 1, the same index the
    // second still holds. The index is the number of instances alive at construction, not a unique
    // id.
    first.reset();
    auto third = test::makeProcessor();
    EXPECT_EQ (third->getInstanceIndex(), 1);
    EXPECT_EQ (TonalithPluginProcessor::getLiveProcessorCount(), 2);
}

TEST (TonalithPluginProcessor, RendersSilenceAndLeavesMidiAloneWhileStarting)
{
    auto processor = test::makeProcessor();
    processor->setPlayConfigDetails (0, 2, 48000.0, 256);
    processor->prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);

    // The loop has not been pumped by this test yet. If start-up were already over, the checks
    // below would exercise the wrong branch, so the test stops here.
    ASSERT_TRUE (processor->getController()->isStartingUp());
    // A wrapper's scratch output may hold anything, even non-finite values.
    fill (buffer, std::numeric_limits<float>::quiet_NaN());
    processor->processBlock (buffer, midi);

    // Compared sample by sample because a NaN equals nothing: one left over fails at once, while a
    // peak search built on comparisons could step over it.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (channel, i), 0.0f);

    EXPECT_EQ (midi.getNumEvents(), 1);

    ASSERT_TRUE (waitUntilStarted (*processor));
    EXPECT_EQ (test::controllerOf (*processor).getStartupReport().getStatus(), "Finishing");

    // The buffer is all zeros by now, so it gets a new non-zero content. Silence afterwards has to
    // come from the started engine, which has no sample loaded; the same note-on is still in the
    // MIDI buffer and is now consumed.
    fill (buffer, 0.5f);
    processor->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (TonalithPluginProcessor, TellsTheEditorOfANoteOnFromTheMessageThread)
{
    auto processor = test::makeProcessor();
    ASSERT_TRUE (waitUntilStarted (*processor));
    // Attached after start-up, so nothing the processor broadcasts while starting can enter the
    // count.
    test::ChangeCounter notes (*processor);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    // The cast selects the overload that takes a raw velocity from 0 to 127 instead of the one
    // that takes a float.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 0);   // a note-off in disguise
    processor->processBlock (buffer, midi);
    // A count of zero proves something only after pending messages have been delivered, so the
    // queue is flushed before the check.
    ASSERT_TRUE (test::flushMessages());
    EXPECT_EQ (notes.count, 0);

    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    processor->processBlock (buffer, midi);
    EXPECT_TRUE (test::runMessageLoopUntil ([&notes] { return notes.count == 1; }));
}

TEST (TonalithPluginProcessor, ReportsLatencyToTheHostFromTheMessageThread)
{
    auto processor = test::makeProcessor();
    ASSERT_TRUE (waitUntilStarted (*processor));

    EXPECT_EQ (processor->getLatencyRule(), 0) << "zero-latency mode is on by default";
    // Switching the mode changes the rule at once, but the host-visible figure stays at 0 until a
    // block has run and the message loop has passed the new value on.
    processor->setZeroLatency (false);
    EXPECT_EQ (processor->getLatencyRule(), TonalithPluginProcessor::latencyWithoutStretcher);

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (processor->getLatencySamples(), 0) << "the audio thread only records it";
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return processor->getLatencySamples() == 1025; }));

    // With stretching off the reported latency goes back to 0, although zero-latency mode is still
    // disabled.
    processor->getSampler().setStretchEnabled (false);
    processor->prepareToPlay (48000.0, 64);
    processor->processBlock (buffer, midi);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return processor->getLatencySamples() == 0; }));

    // prepareToPlay is not called again here: the next block alone has to notice the switch and
    // record the new latency.
    processor->getSampler().setStretchEnabled (true);
    processor->processBlock (buffer, midi);
    EXPECT_TRUE (test::runMessageLoopUntil ([&] { return processor->getLatencySamples() > 0; }))
        << "stretching reports the stretcher's latency";
}

TEST (TonalithPluginProcessor, OutputLevelsAreReadOnceInBothMeteringModes)
{
    auto processor = test::makeProcessor();
    ASSERT_TRUE (waitUntilStarted (*processor));
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;

    for (const auto rms : { false, true })
    {
        // The same processor goes through both modes, so the second round also covers a switch
        // after blocks have already been metered.
        processor->setUseRmsMetering (rms);

        for (int i = 0; i < 3; ++i)
            processor->processBlock (buffer, midi);

        EXPECT_EQ (processor->getOutputLevels(), std::make_pair (0.0, 0.0));
        // No sample is loaded, so the levels are exactly zero, and a second read with no block in
        // between must give the same pair.
        EXPECT_EQ (processor->getOutputLevels(), std::make_pair (0.0, 0.0));
    }
}

TEST (TonalithPluginProcessor, AnUpgradeMarkerIsReportedOnceAndRemoved)
{
    // The marker has to be on disk before the first processor is built, because construction is
    // what looks for it, reports it and deletes it.
    const auto marker = getDataFolder().getChildFile (TonalithPluginProcessor::upgradeMarkerName);
    ASSERT_TRUE (marker.replaceWithText ("1"));

    // Declared outside the inner scope so that it outlives both processors, which still report to
    // it from their destruction.
    test::RecordingOnlineServices online;
    {
        auto processor = test::makeProcessor (&online);
        EXPECT_FALSE (marker.exists());
        EXPECT_EQ (online.countEvents (TonalithPluginProcessor::pluginUpgradedEvent), 1);
        EXPECT_EQ (online.countEvents (TonalithPluginProcessor::processorCreatedEvent), 1);
        EXPECT_TRUE (logText().contains ("Processor:: Plugin was upgraded!"));

        // The marker is gone by now, so this instance adds a created event but no second upgrade
        // event.
        auto second = test::makeProcessor (&online);
        EXPECT_EQ (online.countEvents (TonalithPluginProcessor::pluginUpgradedEvent), 1);
    }

    EXPECT_EQ (online.countEvents (TonalithPluginProcessor::processorDestroyedEvent), 2);
    EXPECT_EQ (online.downloadShutdowns, 1) << "only the last instance stops the downloads";

    // The data of the last event recorded, once both processors are gone, has to carry each of
    // these metric tables.
    const auto metrics = online.eventData.back();
    for (const auto* table : { "tagMetrics", "genreMetrics", "labelMetrics", "textMetrics", "otherMetrics" })
        EXPECT_TRUE (metrics.hasProperty (table)) << table;
}

TEST (TonalithPluginProcessor, AMissingLocalFileIsMarkedAndNotLoaded)
{
    test::ListServices listServices;
    test::TempFolder folder;
    auto processor = test::makeProcessor();

    auto item = std::make_shared<AudioLibraryItem> (*listServices.favourites, 7, "gone");
    // This only names a path in the temporary folder; no file is written there, although the
    // status below says the item is local.
    item->setFile (folder / "gone.wav");
    item->setDownloadStatus (DownloadStatus::local);

    EXPECT_FALSE (processor->playSampleFromFile (item, true));
    EXPECT_TRUE (item->isFileMissing());
    EXPECT_TRUE (logText().contains ("PluginProcessor:: Play sample from file, missing file "
                                     + (folder / "gone.wav").getFullPathName()));

    // A store sample that is not downloaded and has no preview is missing too.
    auto online = std::make_shared<AudioLibraryItem> (*listServices.favourites, 8, "remote");
    online->setDownloadStatus (DownloadStatus::remote);
    EXPECT_FALSE (processor->playSampleFromFile (online, false));
    EXPECT_TRUE (online->isFileMissing());
}

TEST (TonalithPluginProcessor, TheFirstLoadNeverPlaysTheNextOneDoes)
{
    test::ListServices listServices;
    // Held for the whole test, so the shared settings object stays the one on which autoPlay was
    // set.
    juce::SharedResourcePointer<SettingsState> settings;
    settings->autoPlay = true;

    test::TempFolder folder;
    juce::WavAudioFormat wav;
    const auto file = test::writeAudio (folder / "tone.wav", wav, 48000.0, 2, 48000, 16, test::sine (440.0, 48000.0));

    auto processor = test::makeProcessor();
    ASSERT_TRUE (waitUntilStarted (*processor));
    processor->setPlayConfigDetails (0, 2, 48000.0, 512);
    processor->getSampler().setStretchEnabled (false);
    processor->prepareToPlay (48000.0, 512);

    auto item = std::make_shared<AudioLibraryItem> (*listServices.favourites, 1, "tone");
    item->setFile (file);
    item->setDownloadStatus (DownloadStatus::local);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Renders the blocks one after another into the same buffer and keeps the highest peak. Twenty
    // blocks of 512 samples are 10240 samples, about 0.21 s at 48 kHz.
    const auto peakOver = [&] (int blocks)
    {
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            processor->processBlock (buffer, midi);
            peak = std::max (peak, buffer.getMagnitude (0, 512));
        }
        return peak;
    };

    ASSERT_TRUE (processor->playSampleFromFile (item, true));
    // The play call can return true before the sample is ready. Without this wait, silence could
    // simply mean that loading was still going on.
    ASSERT_TRUE (processor->getSampler().waitUntilLoaded (5000));
    EXPECT_EQ (peakOver (20), 0.0f) << "loaded, not started";

    // Same item, same settings: the one difference from the first call is that a load has already
    // happened.
    ASSERT_TRUE (processor->playSampleFromFile (item, true));
    ASSERT_TRUE (processor->getSampler().waitUntilLoaded (5000));
    EXPECT_GT (peakOver (20), 0.1f) << "the second load starts";

    settings->autoPlay = false;
}

TEST (TonalithPluginProcessor, StateCarriesTheParametersAndTheLogNeverShowsTheChunk)
{
    // Keeps the log object alive after the processor in the inner scope is destroyed, since the
    // text is read after that.
    juce::SharedResourcePointer<MainLog> keepOneLogFile;
    juce::MemoryBlock chunk;
    {
        auto processor = test::makeProcessor();
        auto& state = processor->getParameterState();
        // The setter takes a normalised value from 0 to 1, so the real value 2.0 is converted
        // through the parameter's own range first.
        state.getParameter (HostParameters::gain)->setValueNotifyingHost (
            state.getParameter (HostParameters::gain)->convertTo0to1 (2.0f));
        state.getParameter (HostParameters::transpose)->setValueNotifyingHost (
            state.getParameter (HostParameters::transpose)->convertTo0to1 (-3.5f));

        auto& model = test::controllerOf (*processor).getModel();
        // Written straight into the account node, so both values are there when the state is
        // saved. The log must not show the name, and the saved tree must not hold the password.
        model.getUserAccountState()->getState().setProperty ("username", "secret.user@example.com", nullptr);
        model.getUserAccountState()->getState().setProperty ("password", "hunter2", nullptr);

        processor->getStateInformation (chunk);
    }

    ASSERT_GT (chunk.getSize(), 0u);
    const auto text = logText();
    EXPECT_TRUE (text.contains ("Processor::BLOCK " + juce::String ((int) chunk.getSize()) + " bytes"));
    EXPECT_FALSE (text.contains ("secret.user"));
    // The chunk must not reach the log in its Base64 form either; only its size in bytes is
    // expected there.
    EXPECT_FALSE (text.contains (chunk.toBase64Encoding()));

    const auto saved = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
    EXPECT_EQ (saved.getType().toString(), "WAVE");
    EXPECT_EQ (saved.getChild (saved.getNumChildren() - 1).getType().toString(), "PARAMETERS");
    EXPECT_FALSE (saved.getChildWithName ("USER_ACCOUNT").hasProperty ("password"));

    auto restored = test::makeProcessor();
    restored->setStateInformation (chunk.getData(), (int) chunk.getSize());
    auto& state = restored->getParameterState();
    // The values went through the normalised range and back, so they are compared with a small
    // tolerance.
    EXPECT_NEAR (state.getRawParameterValue (HostParameters::gain)->load(), 2.0f, 0.001f);
    EXPECT_NEAR (state.getRawParameterValue (HostParameters::transpose)->load(), -3.5f, 0.001f);

    // A damaged chunk leaves the parameters as they were.
    const char junk[] = "not a tree";
    // sizeof counts the terminating null too, so 11 bytes are passed. Gain must still be the
    // restored 2.0, not a default.
    restored->setStateInformation (junk, (int) sizeof (junk));
    EXPECT_NEAR (state.getRawParameterValue (HostParameters::gain)->load(), 2.0f, 0.001f);
}

TEST (TonalithPluginProcessor, ASaveIntoTheHostsUsedBlockCarriesEveryLiveNodeAndAFreshInstanceReadsTheLayoutBack)
{
    // Each round: started, optionally restored first (as a host opening a
    // project), then the live nodes change and the host saves.
    for (const bool restoredFirst : { false, true })
    {
        auto processor = test::makeProcessor();
        ASSERT_TRUE (waitUntilStarted (*processor));
        auto& model = test::controllerOf (*processor).getModel();

        // The host keeps one block for the instance and hands it to each save.
        juce::MemoryBlock chunk;
        // This first save fills the block, so the later one gets memory that already holds a tree.
        // It must replace the content: appended bytes would leave something behind the first tree.
        processor->getStateInformation (chunk);

        if (restoredFirst)
        {
            processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
            // The restore finishes through the message loop. The edits below must come after it,
            // or the pending restore could overwrite them.
            ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! test::controllerOf (*processor).getStateStore().isRestorePending(); }));
        }

        auto* layout = model.getLayoutState();
        ASSERT_NE (layout, nullptr);
        layout->showCurrentDownloadsWindow = true;
        layout->uiWidth = 1234;
        layout->uiHeight = 777;
        layout->leftPanelContent = juce::String ("SettingsView");
        layout->nameColumnWidth = 321;

        // Pairs each child type with the live wrapper the model hands out. If a restore put new
        // child trees into the root while a wrapper kept its old one, that wrapper's edits would
        // be missing from the save.
        const std::pair<const char*, ValueTreeWrapper*> nodes[] = {
            { "LAYOUT", layout },
            { "SAMPLER", model.getSamplerState() },
            { "SEARCH_FILTER", model.getSearchFilterState() },
            { "TIMESTRETCHER", model.getTimestretcherState() },
            { "DRAG_OPTION", model.getDragOptionState() },
            { "SELECTED_SAMPLE", model.getSelectedSampleState() },
            { "HOST", model.getHostState() },
            { "MIDI", model.getMidiState() },
            { "LOCATION_FILTER", model.getLocationFilterState() },
            { "USER_ACCOUNT", model.getUserAccountState() },
            { "AUDIOFILTERS", model.getAudioFiltersState() },
            { "LIBRARY_TREE", model.getLibraryTreeState() },
        };

        for (const auto& [type, wrapper] : nodes)
        {
            ASSERT_NE (wrapper, nullptr) << type;
            // The value is the node's own type name, so a node saved under another node's name is
            // noticed as well as a lost one.
            wrapper->getState().setProperty ("probe", juce::String (type), nullptr);
        }

        processor->getStateInformation (chunk);
        const auto saved = juce::ValueTree::readFromData (chunk.getData(), chunk.getSize());
        ASSERT_TRUE (VexaModel::readStateTree (chunk.getData(), chunk.getSize()).isValid()) << "one whole tree, nothing after it";

        for (const auto& [type, wrapper] : nodes)
            EXPECT_EQ (saved.getChildWithName (type).getProperty ("probe").toString(), juce::String (type))
                << type << (restoredFirst ? " after a restore" : "");

        auto fresh = test::makeProcessor();
        ASSERT_TRUE (waitUntilStarted (*fresh));
        fresh->setStateInformation (chunk.getData(), (int) chunk.getSize());
        // The layout is read only once the restore is no longer pending; before that the fresh
        // instance could still show its own values.
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return ! test::controllerOf (*fresh).getStateStore().isRestorePending(); }));

        auto* read = test::controllerOf (*fresh).getModel().getLayoutState();
        ASSERT_NE (read, nullptr);
        EXPECT_TRUE (read->showCurrentDownloadsWindow.get());
        EXPECT_EQ (read->uiWidth.get(), 1234);
        EXPECT_EQ (read->uiHeight.get(), 777);
        EXPECT_EQ (read->leftPanelContent.get(), "SettingsView");
        EXPECT_EQ (read->nameColumnWidth.get(), 321);
    }
}

TEST (TonalithPluginProcessor, ADamagedChunkIntoAFreshInstanceGivesAFreshStateThatRestoresToItself)
{
    // The last claims two billion properties: the framework's reader alone would loop for ages.
    const juce::MemoryBlock damaged[] = { {}, juce::MemoryBlock ("\x01", 1), juce::MemoryBlock ("WAVE\0\x7f\x7f\x7f", 8),
                                          juce::MemoryBlock ("WAVE\0\x04\xff\xff\xff\x7f", 10) };

    // Each chunk gets a new processor, so no state is carried from one damaged input to the next.
    // The empty one is passed with size 0.
    for (const auto& chunk : damaged)
    {
        auto processor = test::makeProcessor();
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());

        juce::MemoryBlock first, second;
        processor->getStateInformation (first);
        processor->setStateInformation (first.getData(), (int) first.getSize());
        processor->getStateInformation (second);
        // Saving, restoring that save and saving again must give the same bytes, so the state that
        // follows a damaged chunk is complete and stable.
        EXPECT_EQ (first, second) << chunk.getSize() << " bytes";
        EXPECT_TRUE (juce::ValueTree::readFromData (first.getData(), first.getSize()).hasProperty ("version"));
    }
}

TEST (TonalithPluginProcessor, TheEditorComesFromTheFactoryItIsGiven)
{
    auto processor = test::makeProcessor();
    // The processor hands out a raw pointer that the caller owns. Deleting the editor is also what
    // makes the controller report it as closed below.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (test::RecordingEditor::of (*processor), editor.get());
    EXPECT_TRUE (test::controllerOf (*processor).isEditorOpen());
    editor.reset();
    EXPECT_FALSE (test::controllerOf (*processor).isEditorOpen());

    // Built without an editor factory, so there is nothing to create an editor from and the result
    // is null.
    TonalithPluginProcessor bare { {} };
    EXPECT_EQ (bare.createEditorIfNeeded(), nullptr);
}

} // namespace vexa
