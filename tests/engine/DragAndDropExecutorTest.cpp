/*
 * Runs real renders through DragAndDropExecutor and checks which files a drag offers and what they
 * contain. The fixture connects a model, a preview sampler, host parameters and a recording drag
 * to the executor. A test selects a sample, changes edits, pumps the message loop until the
 * executor is ready and then asks for the drag. The edits shape the target's name; audio is
 * rendered to a separate work file, which the drag moves to the target. Change messages must be
 * delivered before readiness is trusted, or the answer may concern the previous edit.
 */
#include "engine/DragAndDropExecutor.h"
#include "engine/EngineTestFiles.h"
#include "engine/ExternalFileDrag.h"
#include "engine/HostParameters.h"
#include "engine/RenderTarget.h"
#include "engine/RenderedWav.h"
#include "platform/PrivateTempFolder.h"
#include "state/AudioFiltersState.h"
#include "state/AudioLibraryItem.h"
#include "state/DragOptionState.h"
#include "state/HostState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SamplerState.h"
#include "state/SelectedSampleState.h"
#include "state/SettingsState.h"
#include "state/TimestretcherState.h"
#include "state/VexaModel.h"
#include "support/AudioFixtures.h"
#include "support/LogCapture.h"
#include "support/ModelServicesForTests.h"
#include "support/ParameterHost.h"
#include "support/RecordingSelectionTable.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestHelpers.h"
#include "support/ListServices.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace vexa
{

using namespace test;

namespace
{
constexpr double rate = 48000.0;
// An upper bound for a wait; the loop ends as soon as the render is ready.
constexpr int renderTimeoutMs = 30000;

// Stands in for the system drag. Each call adds one entry, so the size of the list is the number
// of drags started.
struct RecordingDrag : ExternalFileDrag
{
    std::vector<juce::StringArray> drags;
    void dragFiles (const juce::StringArray& paths) override { drags.push_back (paths); }
};

// Stereo matters here: an unedited mono file is dragged as it is, while a stereo one is rendered
// even without edits.
juce::File stereoFile (const TempFolder& folder, const juce::String& name, juce::int64 frames)
{
    return writeWav (folder / name, rate, 2, frames, sine (440.0, rate, 0.4f));
}

// Holds everything the executor works with and the helpers that take a sample from selection to
// dragged file.
class DragRenderTest : public ::testing::Test
{
protected:
    DragRenderTest()
    {
        // The states must exist before the next line reaches into one of them.
        model.createFreshState();
        // Off by default here, so only tests that ask for stretching get it in the name and the
        // length.
        model.getTimestretcherState()->stretchEnabled = false;
        preview.prepare (512, rate);
        executor.setSampler (&preview);
        executor.setParameters (&host.state);
        // Comes after the sampler and the parameters are set, so the executor already has both
        // when it starts following the model.
        executor.attachToModel();
        executor.onDragProblem = [this] (const juce::String& message) { problems.add (message); };
    }

    // The settings object is shared through SharedResourcePointer and may live on in another
    // holder, so the flag is put back for later tests.
    ~DragRenderTest() override { settings->useCustomRenderedFilesPath = false; }

    std::shared_ptr<AudioLibraryItem> makeItem (const juce::File& file, double tempo = 120.0)
    {
        auto item = std::make_shared<AudioLibraryItem> (*listServices.favourites, 1, file.getFileNameWithoutExtension(), file, 1,
                                                        file.getSize(), 0, juce::String(), juce::String());
        item->setTempo (tempo);
        // The length is measured from the file itself, so it agrees with what the preview loads.
        item->setLength (lengthMs (file));
        return item;
    }

    // Loads the preview before selecting in the model, so the channel count is known when the
    // executor looks at the selection. The final flush delivers the change messages.
    std::shared_ptr<AudioLibraryItem> select (const juce::File& file, double tempo = 120.0)
    {
        auto item = makeItem (file, tempo);
        EXPECT_TRUE (preview.setSampleFile (*item));
        EXPECT_TRUE (preview.waitUntilLoaded (5000));
        model.selectItem (item);
        flushMessages();
        return item;
    }

    static int lengthMs (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        // For example, 96000 frames at 48000 Hz give 2000 ms. A file that no format can read gives
        // 0.
        return reader != nullptr ? (int) (1000.0 * (double) reader->lengthInSamples / reader->sampleRate) : 0;
    }

    bool waitUntilReady() { return runMessageLoopUntil ([this] { return executor.isReadyToDrag(); }, renderTimeoutMs); }

    // Needs a selected item, since its path is passed along as the unprocessed file. Returns the
    // paths that were dragged, or an empty list on failure.
    juce::StringArray dragProcessed()
    {
        const auto item = model.getSelectedItem();
        return executor.dragProcessed (executor.getRenderSettings(), { item->getFile().getFullPathName() });
    }

    // The selected sample rendered and dragged; the dragged file.
    juce::File renderAndDrag()
    {
        // Without this flush a change might still be queued, and the wait could be satisfied by
        // the render of the edit before it.
        flushMessages();
        EXPECT_TRUE (waitUntilReady());
        const auto dragged = dragProcessed();
        EXPECT_EQ (dragged.size(), 1);
        // An empty File keeps a failed drag from indexing an empty list; the checks that follow
        // then fail on their own.
        return dragged.isEmpty() ? juce::File() : juce::File (dragged[0]);
    }

    // A stereo sample of that length selected and its render finished; the render's target.
    juce::String selectAndRender (const juce::String& name, juce::int64 frames)
    {
        select (stereoFile (folder, name, frames));
        flushMessages();
        EXPECT_TRUE (waitUntilReady());
        // Nothing has been dragged yet, so the finished audio is still in the work file.
        return executor.getTargetPath();
    }

    // The selected sample's target asked for again, after another's render.
    void askAgainForTheTarget()
    {
        // The other gain gives another target, and waiting for its render makes the executor leave
        // the first one. Setting 1.0 again restores the original target, whose work file must then
        // be judged afresh.
        host.set ("Gain", 0.5f);
        EXPECT_TRUE (waitUntilReady());
        host.set ("Gain", 1.0f);
    }

    SelectedSampleState& selected() { return *model.getSelectedSampleState(); }

    TempFolder folder;
    ModelServicesForTests services;
    juce::SharedResourcePointer<SettingsState> settings;
    RecordingSelectionTable table;
    test::ListServices listServices;
    SampleListModel list { *listServices.log, *listServices.library, *listServices.favourites };
    MultipleSelectionModel selection { *services.tags, table };
    VexaModel model { services.get(), &list, &selection };
    ParameterHost host;
    TimeStretchSampler preview { *services.log };
    RecordingDrag drag;
    juce::StringArray problems;
    // Last on purpose: it is given the model, settings, log and drag above, and being destroyed
    // first it never outlives them.
    DragAndDropExecutor executor { model, *settings, *services.log, drag };
};

} // namespace

TEST_F (DragRenderTest, AMonoUneditedSampleDragsTheLibraryFileAtOnce)
{
    const auto mono = writeWav (folder / "Mono Kick.wav", rate, 1, 4800, sine (100.0, rate));
    select (mono);

    // No wait is needed, since nothing has to be rendered.
    EXPECT_TRUE (executor.isReadyToDrag());
    EXPECT_FALSE (executor.isRendering());
    EXPECT_EQ (dragProcessed(), juce::StringArray (mono.getFullPathName()));
    ASSERT_EQ (drag.drags.size(), 1u);
    EXPECT_EQ (drag.drags[0], juce::StringArray (mono.getFullPathName()));
}

TEST_F (DragRenderTest, AProcessedDragGivesTheNamed24BitRenderAndASecondDragReusesIt)
{
    const auto kick = stereoFile (folder, "Kick 01.wav", 96000);
    settings->useCustomRenderedFilesPath = true; // its folder is missing: beside the library file
    settings->pathForRenderedFiles = (folder / "no such folder").getFullPathName();
    model.getTimestretcherState()->stretchEnabled = true;
    model.getHostState()->setTempo (96.0);
    select (kick);
    // Half of 96000 frames, which the name shows as Trimmed (0-48000).
    selected().endPoint = 0.5f;

    const auto dragged = renderAndDrag();
    // The tag is a hash of the full library path, so samples that share a name but not a folder
    // normally get different targets.
    const auto hash = juce::String::toHexString ((juce::uint32) kick.getFullPathName().hashCode());
    EXPECT_EQ (dragged, folder / ("Kick 01 Trimmed (0-48000) Stretched (120.00 - 96.00 Normal) [" + hash + "].wav"));

    // Half the file at 120 BPM played at 96 BPM.
    const auto header = RenderedWav::read (dragged);
    EXPECT_TRUE (header.valid);
    EXPECT_EQ (header.bitsPerSample, 24);
    EXPECT_EQ (header.channels, 2);
    EXPECT_EQ (header.sampleRate, 48000);
    // 48000 trimmed frames * 120 / 96 = 60000.
    EXPECT_EQ (header.frames, 60000);
    EXPECT_GT (peakOf (decodeWhole (dragged)), 0.1);
    // The work file was moved to the target, not copied.
    EXPECT_FALSE (DragAndDropExecutor::getWorkFile (dragged.getFullPathName()).exists());
    // -1 stands for no render in progress.
    EXPECT_EQ (executor.getRenderProgress(), -1.0);

    // An unchanged time after the second drag shows that the file was handed out again rather than
    // written again.
    const auto modified = dragged.getLastModificationTime();
    EXPECT_EQ (dragProcessed(), juce::StringArray (dragged.getFullPathName()));
    EXPECT_FALSE (executor.isRendering());
    EXPECT_EQ (dragged.getLastModificationTime(), modified);
    EXPECT_EQ (drag.drags.size(), 2u);
    EXPECT_TRUE (problems.isEmpty());
}

// The table selects a row before the preview has opened its sample: the
// channels are unknown until then, so the drag waits for the load and renders.
TEST_F (DragRenderTest, ASampleSelectedBeforeThePreviewHoldsItIsRenderedOnceItLoads)
{
    const auto mono = writeWav (folder / "Mono Hat.wav", rate, 1, 4800, sine (100.0, rate));
    select (mono);
    // Starts from a ready state, so the loss of readiness below comes from the new selection.
    ASSERT_TRUE (executor.isReadyToDrag());

    const auto stereo = stereoFile (folder, "Stereo Pad.wav", 48000);
    const auto item = makeItem (stereo);
    model.selectItem (item);
    flushMessages();
    EXPECT_FALSE (executor.isReadyToDrag()) << "the preview still holds the mono sample";

    // Only now does the preview receive the stereo sample; renderAndDrag waits for both the load
    // and the render.
    ASSERT_TRUE (preview.setSampleFile (*item));
    const auto dragged = renderAndDrag();
    // The library file itself must not be offered, although no edit was made.
    EXPECT_NE (dragged, stereo);
    EXPECT_TRUE (dragged.existsAsFile());
    EXPECT_EQ (RenderedWav::read (dragged).channels, 2);
    EXPECT_EQ (RenderedWav::read (dragged).frames, 48000);
    EXPECT_TRUE (problems.isEmpty());
}

// At the sample's own tempo and pitch the stretcher gives its input back: the
// stretched render is the source with its fades and gain, frame for frame in
// place (the stretcher's delay dropped) and of the source's length.
TEST_F (DragRenderTest, AStretchedRenderAtTheSamplesOwnTempoIsTheFadedSourceInPlace)
{
    constexpr int frames = 48000;
    // Two tones that repeat only after a second: any shift shows.
    const auto source = writeWav (folder / "Chord.wav", rate, 2, frames, [] (int channel, juce::int64 frame) {
        const auto t = (double) frame / rate;
        // The 220 Hz tone is louder on the left, 0.3 against 0.2, so swapped channels would show
        // as well.
        return (float) ((channel == 0 ? 0.3 : 0.2) * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)
                        + 0.2 * std::sin (juce::MathConstants<double>::twoPi * 331.0 * t));
    });
    model.getTimestretcherState()->stretchEnabled = true;
    // Equal to the sample's own tempo, so the stretch ratio is 1 while the stretcher still runs.
    model.getHostState()->setTempo (120.0);
    // Fades are fractions of the length: 4800 frames in and 9600 out of 48000.
    host.set (HostParameters::fadeIn, 0.1f);
    host.set (HostParameters::fadeOut, 0.2f);
    host.set (HostParameters::gain, 0.5f);
    select (source, 120.0);

    const auto dragged = renderAndDrag();
    ASSERT_TRUE (dragged.getFileName().contains (" Stretched (120.00 - 120.00 Normal)")) << dragged.getFileName();
    const auto rendered = decodeWhole (dragged);
    const auto original = decodeWhole (source);
    // Equal length is checked first, because the loop below compares frame by frame.
    ASSERT_EQ (rendered.getNumSamples(), frames);
    ASSERT_EQ (rendered.getNumChannels(), 2);

    // The stretcher's first window is still settling in its first frames.
    constexpr int settled = 1024;
    double worst = 0.0;
    int worstFrame = -1;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = settled; i < frames; ++i)
        {
            // The smallest of the three wins. Frame 2400 gives 2400/4800 = 0.5, frame 24000 is in
            // the flat middle at 1.0, and frame 43200 gives 4800/9600 = 0.5. The gain of 0.5 is
            // applied on top.
            const auto fade = std::min ({ 1.0, (double) i / (0.1 * frames), (double) (frames - i) / (0.2 * frames) });
            const auto expected = 0.5 * fade * original.getSample (channel, i);
            const auto error = std::abs ((double) rendered.getSample (channel, i) - expected);

            if (error > worst)
            {
                // Only the largest error is kept, with its position, so a failure reports one
                // place instead of thousands.
                worst = error;
                worstFrame = i;
            }
        }

    // About 84 steps of a 24-bit sample, which leaves room for rounding but not for a shifted
    // frame.
    EXPECT_LT (worst, 1.0e-5) << "at frame " << worstFrame;
}

TEST_F (DragRenderTest, PingPongRendersTwiceTheLength)
{
    const auto loop = stereoFile (folder, "Loop.wav", 24000);
    select (loop);

    const auto forward = renderAndDrag();
    selected().playbackMode = pingPongForwardReverse;
    const auto pingPong = renderAndDrag();

    // The playback mode has to be part of the name, or the forward file already at the target
    // would be reused.
    EXPECT_NE (forward, pingPong);
    EXPECT_EQ (RenderedWav::read (forward).frames, 24000);
    // 24000 frames forward and 24000 back.
    EXPECT_EQ (RenderedWav::read (pingPong).frames, 48000);
    EXPECT_TRUE (pingPong.getFileName().contains (" Ping-pong Forward ["));
}

TEST_F (DragRenderTest, AChangedEditAbandonsTheRunningRenderWhosePartialFileIsNeverTaken)
{
    // Twenty seconds at 120 BPM played at 60 become 40 seconds, or 1920000 frames, long enough to
    // be interrupted while rendering.
    const auto longLoop = stereoFile (folder, "Long Loop.wav", 48000 * 20);
    model.getTimestretcherState()->stretchEnabled = true;
    model.getHostState()->setTempo (60.0);
    select (longLoop);

    // Progress above 0 proves that the render has begun; it is negative when none runs.
    ASSERT_TRUE (runMessageLoopUntil ([this] { return executor.getRenderProgress() > 0.0; }, renderTimeoutMs));
    const auto firstTarget = executor.getTargetPath();
    const auto firstWork = DragAndDropExecutor::getWorkFile (firstTarget);

    // No flush follows: the target and the readiness must change within this call.
    host.set ("FadeIn", 0.01f);
    EXPECT_NE (executor.getTargetPath(), firstTarget);
    EXPECT_FALSE (executor.isReadyToDrag());

    const auto second = renderAndDrag();
    EXPECT_TRUE (second.getFileName().contains (" Fade In "));
    // The abandoned render was never moved into place.
    EXPECT_FALSE (juce::File (firstTarget).exists());
    const auto partial = RenderedWav::read (firstWork);
    // Fewer than the 1920000 frames of a whole render, so the header shows that the file is
    // unfinished.
    EXPECT_LT (partial.frames, (juce::int64) 48000 * 40);

    // Back to the first edit: the partial work file is rendered again, not taken.
    host.set ("FadeIn", 0.0f);
    EXPECT_EQ (executor.getTargetPath(), firstTarget);
    const auto first = renderAndDrag();
    EXPECT_EQ (first.getFullPathName(), firstTarget);
    // The full length proves a complete new render, since the leftover was shorter.
    EXPECT_EQ (RenderedWav::read (first).frames, (juce::int64) 48000 * 40);
}

// While the host plays its state changes every few milliseconds; only a new
// tempo makes the executor look at its target again.
TEST_F (DragRenderTest, OnlyANewHostTempoAmongHostStateChangesIsLookedAt)
{
    model.getTimestretcherState()->stretchEnabled = true;
    const auto item = select (stereoFile (folder, "Groove.wav", 24000), 100.0);
    const auto firstTarget = executor.getTargetPath();
    // The first number is the sample's tempo and the second the host's, which is 120 in a fresh
    // state.
    ASSERT_TRUE (firstTarget.contains ("(100.00 - 120.00"));

    // A change nothing announces: seen only when the executor looks again.
    item->setTempo (90.0);
    auto& hostState = *model.getHostState();
    hostState.beatPhase = 0.25;
    hostState.launchProgress = 0.5;
    // Announces a change of host state in which the tempo is the same as before.
    hostState.sendChangeMessage();
    flushMessages();
    // Still the old name. Had the executor looked, it would have picked up the sample's 90.
    EXPECT_EQ (executor.getTargetPath(), firstTarget);

    hostState.setTempo (130.0);
    flushMessages();
    // Both numbers are new, so the tempo change made it read the sample's tempo again too.
    EXPECT_TRUE (executor.getTargetPath().contains ("(90.00 - 130.00")) << executor.getTargetPath();
}

TEST_F (DragRenderTest, ATruncatedWorkFileOfTheSameTargetIsRenderedAgain)
{
    const auto target = selectAndRender ("Snare.wav", 24000);
    const auto work = DragAndDropExecutor::getWorkFile (target);
    // Confirms that the file was whole before it is cut, so the later render can only be due to
    // the cut.
    ASSERT_TRUE (RenderedWav::isComplete (work, 24000, 2, 48000));

    // The work file loses its end; the same target is asked for again.
    juce::MemoryBlock bytes;
    work.loadFileAsData (bytes);
    // Keeps the front half with its header, so the file still looks like a render of this target
    // until its size is compared.
    work.replaceWithData (bytes.getData(), bytes.getSize() / 2);
    askAgainForTheTarget();
    // The name is the same as before, so only the work file's content can show that it is
    // unusable.
    EXPECT_EQ (executor.getTargetPath(), target);

    const auto dragged = renderAndDrag();
    EXPECT_EQ (dragged.getFullPathName(), target);
    EXPECT_TRUE (RenderedWav::isComplete (dragged, 24000, 2, 48000));
}

// The shared temporary folder is open to every user of the machine: a work
// file that looks finished, planted where renders would go, would be dragged
// as the user's render. Planted in the old shared "renders", behind a link
// taken for the user's own folder, or in a folder another user owns, it is
// never looked at: the render is made anew in a folder of the user's own.
TEST_F (DragRenderTest, AWorkFilePlantedInTheSharedTempFolderIsNeverTaken)
{
    // The target lies beside the library file and does not depend on the temporary folder; only
    // the work file's location does.
    const auto target = selectAndRender ("Snare.wav", 24000);
    const auto workName = DragAndDropExecutor::getWorkFile (target).getFileName();

    enum class Plant { oldSharedFolder, linkAsOwnFolder, anotherUsersFolder };
    for (const auto plant : { Plant::oldSharedFolder, Plant::linkAsOwnFolder, Plant::anotherUsersFolder })
    {
        if (plant == Plant::anotherUsersFolder && geteuid() != 0)
            continue;   // only root may hand a folder to another user

        TempFolder shared;
        // From here until the end of the pass, temporary files go under the new folder.
        ScopedEnvironmentVariable tmp { "TMPDIR", shared.get().getFullPathName() };
        // The name of the user's own folder carries the effective user id.
        const auto own = shared / ("vexa-" + juce::String ((int) geteuid()));
        // In the old layout the renders folder sits directly in the shared folder; the other two
        // cases prepare it in a separate folder first.
        const auto theirs = plant == Plant::oldSharedFolder ? shared.get() : shared / "theirs";
        const auto planted = theirs.getChildFile (RenderTarget::rendersFolderName).getChildFile (workName);
        ASSERT_TRUE (planted.getParentDirectory().createDirectory());
        // Silence makes the origin visible: a drag that took this file would have a peak of 0,
        // while the real render is a sine.
        ASSERT_TRUE (writeWav (planted, juce::AudioBuffer<float> (2, 24000), rate, 24));   // silent, but whole
        ASSERT_TRUE (RenderedWav::isComplete (planted, 24000, 2, 48000));

        if (plant == Plant::linkAsOwnFolder)
        {
            // The user's folder name now leads to the other folder, so the planted file is
            // reachable through it.
            ASSERT_TRUE (theirs.createSymbolicLink (own, true));
        }
        if (plant == Plant::anotherUsersFolder)
        {
            // Moved only after the file was written, then given away together with its renders
            // folder. The path in planted no longer exists after this.
            ASSERT_TRUE (theirs.moveFileTo (own));
            for (const auto& f : { own, own.getChildFile (RenderTarget::rendersFolderName) })
                ASSERT_EQ (::chown (f.getFullPathName().toRawUTF8(), 12345, 12345), 0);
        }

        // Another target and back: the same target is asked for under this temporary folder.
        juce::File (target).deleteFile();
        askAgainForTheTarget();
        ASSERT_EQ (executor.getTargetPath(), target);

        // Asked for again because the work file's folder follows the temporary folder now in
        // force.
        const auto work = DragAndDropExecutor::getWorkFile (target);
        EXPECT_TRUE (PrivateTempFolder::isPrivateFolder (work.getParentDirectory())) << (int) plant;
        EXPECT_EQ (work.getParentDirectory().getFileName(), RenderTarget::rendersFolderName) << (int) plant;

        const auto dragged = renderAndDrag();
        EXPECT_EQ (dragged.getFullPathName(), target) << (int) plant;
        EXPECT_GT (peakOf (decodeWhole (dragged)), 0.1) << "the planted silent file was dragged, case " << (int) plant;
        // In the last case the folder was renamed after planting, so the file has to be looked up
        // under its new place.
        const auto plantedNow = plant == Plant::anotherUsersFolder
                                    ? own.getChildFile (RenderTarget::rendersFolderName).getChildFile (workName)
                                    : planted;
        // Still whole at its place, so it was neither moved to the target nor overwritten by the
        // new render.
        EXPECT_TRUE (RenderedWav::isComplete (plantedNow, 24000, 2, 48000)) << "the planted file stays, case " << (int) plant;
    }
}

TEST_F (DragRenderTest, AFailedMoveDragsNothingAndSaysSo)
{
    const auto hat = stereoFile (folder, "Hat.wav", 12000);
    select (hat);
    flushMessages();
    // The render must be finished before the target is blocked, so that the move alone fails.
    ASSERT_TRUE (waitUntilReady());

    // Something that is not ours stands at the target path.
    const juce::File target (executor.getTargetPath());
    ASSERT_TRUE (target.createDirectory());
    // A file inside keeps the folder from being empty, and its survival shows that nothing was
    // cleared away to make room.
    ASSERT_TRUE (target.getChildFile ("keep.txt").replaceWithText ("keep"));

    // Created before the drag, so that it catches the message the failure logs.
    LogCapture logged;
    EXPECT_TRUE (dragProcessed().isEmpty());
    // No drag may start when the file to offer is not in place.
    EXPECT_TRUE (drag.drags.empty());
    ASSERT_EQ (problems.size(), 1);
    EXPECT_TRUE (problems[0].contains (target.getFullPathName()));
    EXPECT_TRUE (logged.contains ("DragAndDropExecutor:: Couldn't save the rendered file as"));
    EXPECT_TRUE (target.getChildFile ("keep.txt").existsAsFile());
}

TEST_F (DragRenderTest, GainFilterAndResonanceEditsEachGiveANewTarget)
{
    const auto clap = stereoFile (folder, "Clap.wav", 12000);
    select (clap);
    const auto plain = renderAndDrag();

    host.set ("Gain", 2.0f);
    const auto louder = renderAndDrag();
    // A gain of 2 is 20 * log10(2) = 6.02 dB, shown as +6.0dB.
    EXPECT_TRUE (louder.getFileName().contains (" Gain +6.0dB ["));
    // The source peaks at about 0.4, so doubling it stays below full scale, and 1.5 leaves a
    // margin under the expected factor of 2.
    EXPECT_GT (peakOf (decodeWhole (louder)), 1.5 * peakOf (decodeWhole (plain)));

    host.set ("FiltersEnbabled", 1.0f);
    const auto filtered = renderAndDrag();
    EXPECT_TRUE (filtered.getFileName().contains (" Filtered (LP 6dB "));

    host.set ("LowPassCutoff", 80.0f);
    const auto lowered = renderAndDrag();
    // Compares whole paths: a different cutoff alone must change the name, or the earlier filtered
    // file would be reused.
    EXPECT_NE (lowered, filtered);

    // Set on the model's state, not through a host parameter, and still expected to give a new
    // target.
    model.getAudioFiltersState()->lowPassRes = 3.0f;
    const auto resonant = renderAndDrag();
    EXPECT_NE (resonant, lowered);
    EXPECT_TRUE (resonant.getFileName().contains (" Q3.0 - HP "));
    EXPECT_TRUE (problems.isEmpty());
}

TEST_F (DragRenderTest, RawDragsOfferOnlyFilesThatExist)
{
    const auto here = writeWav (folder / "Here.wav", rate, 1, 480, constant (0.1f));
    const auto gone = folder / "Gone.wav";

    // A mixed request goes ahead with the file that exists and reports the other one.
    EXPECT_EQ (executor.dragRawFiles ({ here.getFullPathName(), gone.getFullPathName() }),
               juce::StringArray (here.getFullPathName()));
    ASSERT_EQ (drag.drags.size(), 1u);
    EXPECT_EQ (drag.drags[0], juce::StringArray (here.getFullPathName()));
    ASSERT_EQ (problems.size(), 1);
    EXPECT_TRUE (problems[0].contains (gone.getFullPathName()));

    // With nothing left to offer no drag starts, so the count stays at 1.
    EXPECT_TRUE (executor.dragRawFiles ({ gone.getFullPathName() }).isEmpty());
    EXPECT_EQ (drag.drags.size(), 1u);
}

} // namespace vexa
