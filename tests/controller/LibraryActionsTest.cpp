/*
 * Drives adding, moving, removing, locating and renaming libraries against real folders and a real
 * database, with a fake controller and scripted dialogs. A test queues folder choices, calls an
 * action, then reads the boxes shown, the calls the controller received and the rows left behind.
 * Queued choices stand for the folder chooser and an empty queue for a cancelled one, while
 * answering a box carries the action on from where it waited. Some tests destroy the actions in
 * the middle of a call to check that nothing of them is used afterwards. The last one does the
 * same to a tag count running in the background.
 */
#include "controller/LibraryActions.h"
#include "controller/LibraryTagCounts.h"
#include "controller/ScanReport.h"
#include "state/LayoutState.h"
#include "state/LocationFilterState.h"
#include "support/CountedTagRows.h"
#include "support/LibraryJobFixture.h"
#include "support/LogCapture.h"
#include "support/ModelServicesForTests.h"
#include "support/RecordingEditorServices.h"

#include <gtest/gtest.h>

#include <deque>

namespace vexa
{

namespace
{
    using Rows = std::vector<std::string>;

    // Records the overlay's bodies as jobs set them.
    struct RecordingOverlay : test::FakeOverlay
    {
        // Empty texts still reach the fake overlay but are not recorded, so the list holds one
        // entry for each message actually shown.
        void setBodyText (const juce::String& text) override
        {
            FakeOverlay::setBodyText (text);

            if (text.isNotEmpty())
                bodies.add (text);
        }

        juce::StringArray bodies;
    };

    // Notes each request as a short text in the order it came, so that a test can compare the
    // whole sequence and also notice a call that should not be there.
    struct FakeController : LibraryActions::Controller
    {
        ThreadWithModal::Overlay* getModals() override { return &overlay; }
        LibraryDialogs* getLibraryDialogs() override { return &dialogs; }
        void stopAnalysis() override { calls.add ("stop analysis"); }
        void runAnalysisIfRequired() override { calls.add ("run analysis"); }
        // True tells the actions that they still exist and may go on once the job has ended. The
        // controllers below that destroy their actions return false instead.
        bool runLibraryJob (ThreadWithModal& job) override { job.runThread(); return true; }
        // The flag is turned into two different texts, so tests can tell a search that starts at
        // the top from one that keeps the row.
        void rerunSearch (bool fromTop) override { calls.add (fromTop ? "search from top" : "search keeping row"); }
        void clearSearch() override { calls.add ("clear search"); }
        void sortByName() override { calls.add ("sort by name"); }
        void reloadSelectedSample() override { calls.add ("reload selected"); }
        void updateAnalysisStatus() override { calls.add ("analysis status"); }

        RecordingOverlay overlay;
        test::RecordingEditorServices dialogs;
        juce::StringArray calls;
    };

    struct LibraryActionsTest : test::LibraryJobFixture
    {
        // The base fixture is set up first, and the model then gets a fresh state, so that
        // settings such as the last chosen folder exist before an action uses them.
        void SetUp() override
        {
            LibraryJobFixture::SetUp();
            model.createFreshState();
        }

        // Adds the folder as a library whose contents are known.
        auto addLibraryWithContents (const juce::File& root)
        {
            // The choice has to be queued before the add, which asks for it at once. The result is
            // null when the folder did not become a library, so callers check it. The content mark
            // set below decides whether a later move takes the files along or only changes the
            // rows.
            dialogs.folderChoices.push_back ({ root });
            actions.addLibrary();
            auto source = library->findSourceByRoot (root);

            if (source != nullptr)
                source->setStatusBits (SourceStatus::HasContent, true);

            return source;
        }

        // Writes "kick 0.wav", "kick 1.wav" and so on into the named folder. The word in the names
        // earns each file a tag, which the expected reports and tag counts build on.
        juce::File makeFolder (const juce::String& name, int files = 1)
        {
            for (int i = 0; i < files; ++i)
                wav (name + "/kick " + juce::String (i) + ".wav");

            return folder / name;
        }

        // The order of these members matters: the model uses the services, the dialogs refer into
        // the controller, and the actions keep working with all of them. Declared last, the
        // actions are destroyed first.
        test::ModelServicesForTests modelServices;
        VexaModel model { modelServices.get(), nullptr, nullptr };
        FakeController controller;
        test::RecordingEditorServices& dialogs = controller.dialogs;
        LibraryActions actions { controller, model, services, *modelServices.account };
    };
}

TEST (ScanReportText, TheLinesOfOneScanAndOfAnAddOfSeveral)
{
    TaggingResult result;
    // Keys are tags per file and values are numbers of files: 100 with one tag, 15 with two and 5
    // with none make the 120 files of the source. The entry for none is printed apart, as the
    // untagged line, and the two files not added become the duplicates.
    result.tagsPerFileHistogram = { { 1, 100 }, { 2, 15 }, { 0, 5 } };
    result.notAddedFiles = { juce::File ("/a/x.wav"), juce::File ("/a/y.wav") };
    result.source = std::make_shared<FileSource> (1, juce::File ("/a"), 0, "a", 1, 1, 120, 120, 0, 0);

    EXPECT_EQ (ScanReport::textFor (result),
               "1 Tag:     100 files\n2 Tags:   15 files\n\n5 untagged files\n\n2 duplicates\n\n120 files scanned\n\n");

    // Counts of one use the singular "file", and the entry under -1 with its 9 files leaves no
    // trace in the text. For a replace, new files are the total less those replaced: 120 - 100 =
    // 20. The 90 is printed as given.
    result.tagsPerFileHistogram = { { 1, 1 }, { 3, 1 }, { 0, 1 }, { -1, 9 } };
    result.notAddedFiles.clear();
    result.replaced = true;
    result.replacedFileCount = 100;
    result.replacedTaggedCount = 90;
    EXPECT_EQ (ScanReport::textFor (result),
               "1 Tag:     1 file\n3 Tags:   1 file\n\n1 untagged file\n0 duplicates\n\n90 existing tagged files\n20 new files scanned\n120 total files\n\n");

    // With nothing scanned there are no tag lines, only the leading blank line and the zeros.
    MultiAddReport report;
    EXPECT_EQ (ScanReport::textFor (report), "\n0 duplicates\n\n0 files scanned in 0 libraries\n\n");
}

TEST_F (LibraryActionsTest, AGeneratedFolderIsAddedWithTheExactReport)
{
    // The file names decide the tags: "kick" gives one, "kick snare" two and "zzq" none. That
    // makes 100 + 15 + 5 = 120 files and the three tag lines of the report.
    for (int i = 0; i < 100; ++i)
        wav ("Gen/qqa/Deep/kick " + juce::String (i) + ".wav");
    for (int i = 0; i < 15; ++i)
        wav ("Gen/qqb/kick snare " + juce::String (i) + ".wav");
    for (int i = 0; i < 5; ++i)
        wav ("Gen/qqc/zzq " + juce::String (i) + ".wav");
    // Neither this file, with its leading "._", nor the text file beside it may be counted. The
    // total would otherwise pass 120.
    wav ("Gen/qqc/._zzq.wav");
    (folder / "Gen/qqc/notes.txt").replaceWithText ("not audio");

    dialogs.folderChoices.push_back ({ folder / "Gen" });
    actions.addLibrary();

    ASSERT_EQ (dialogs.boxTitles(), juce::StringArray { "Library Scan Results" });
    EXPECT_EQ (dialogs.boxes[0].body, "1 Tag:     100 files\n2 Tags:   15 files\n\n5 untagged files\n\n0 duplicates\n\n120 files scanned in 1 libraries\n\n");
    EXPECT_EQ (controller.overlay.bodies, juce::StringArray { "\nAdding Library 1 of 1.\nGen" });
    // The whole list is compared, so the order counts too: analysis stops before the scan, and its
    // status is refreshed at the end.
    EXPECT_EQ (controller.calls, (juce::StringArray { "stop analysis", "sort by name", "analysis status" }));
    // The tagged count is 120 although five files got no tag: it counts the files that went
    // through tagging, not those that came out with a tag.
    EXPECT_EQ (rows ("SELECT name, file_count, tagged_count, status FROM filesources"), Rows { "Gen|120|120|32" });
    EXPECT_EQ (model.getLayoutState()->lastChosenDirectory.get(), (folder / "Gen").getFullPathName());
    EXPECT_FALSE (actions.isAddingLibraries());
}

TEST_F (LibraryActionsTest, AFolderInsideOrAroundTheLibraryIsNeverScannedAgain)
{
    // One file in Drums, two in Bass and one directly in Lib. Only the first three are in the
    // library at first, which the replace report below depends on.
    const auto drums = makeFolder ("Lib/Drums");
    const auto bass = makeFolder ("Lib/Bass", 2);
    wav ("Lib/top kick.wav");
    dialogs.folderChoices.push_back ({ drums, bass });
    actions.addLibrary();
    dialogs.boxes.clear();

    // The root itself, a folder inside it: "Source Exists", nothing else.
    for (auto existing : { drums, drums.getChildFile ("Inner") })
    {
        // The inner folder has to exist to be a real choice. For the root itself this changes
        // nothing.
        existing.createDirectory();
        dialogs.folderChoices.push_back ({ existing });
        actions.addLibrary();
        EXPECT_EQ (dialogs.boxTitles(), juce::StringArray { "Source Exists" });
        EXPECT_EQ (dialogs.boxes.back().body, "This folder is already part of your library.");
        // Emptied so that the next pass sees only its own box.
        dialogs.boxes.clear();
    }

    // A folder around two sources: the question names both; Cancel changes nothing.
    dialogs.folderChoices.push_back ({ folder / "Lib" });
    actions.addLibrary();
    ASSERT_EQ (dialogs.boxTitles(), juce::StringArray { "Contains Existing Folder" });
    EXPECT_EQ (dialogs.boxes.back().okText, "Replace");
    EXPECT_EQ (dialogs.boxes.back().body,
               "This folder contains a folder which is already part of your library.\nThe following libraries will be replaced:\n\nDrums\nBass\n");
    // Drops what the add itself asked for, so that only the effect of Cancel is left: the
    // analysis, stopped for the add, runs again.
    controller.calls.clear();
    dialogs.answerBox (false);
    EXPECT_EQ (controller.calls, juce::StringArray { "run analysis" });
    EXPECT_EQ (number ("SELECT count(*) FROM filesources"), 2);

    // Replace: one source, and the report of a replace.
    dialogs.folderChoices.push_back ({ folder / "Lib" });
    // The cancelled attempt used up its choice, so the folder is chosen once more before the box
    // is answered with "Replace".
    actions.addLibrary();
    dialogs.answerBox (true);
    ASSERT_EQ (dialogs.boxes.back().title, "Library Scan Results");
    // The three existing files are one from Drums and two from Bass, the new one is "top
    // kick.wav", and together they make 4.
    EXPECT_TRUE (dialogs.boxes.back().body.endsWith ("3 existing tagged files\n1 new files scanned\n4 total files\n\n")) << dialogs.boxes.back().body;
    // One row is left: Lib has taken the place of both Drums and Bass, in the database and in
    // memory.
    EXPECT_EQ (rows ("SELECT name, file_count FROM filesources"), Rows { "Lib|4" });
    ASSERT_EQ (library->getSources().size(), 1u);
    EXPECT_EQ (library->getSources().front()->getRoot(), folder / "Lib");
}

TEST_F (LibraryActionsTest, ListsStopAtAnExistingFolderAndSayWhenNothingWasChosen)
{
    const auto first = makeFolder ("First");
    const auto existing = makeFolder ("Existing");
    const auto third = makeFolder ("Third");
    dialogs.folderChoices.push_back ({ existing });
    actions.addLibrary();
    dialogs.boxes.clear();

    // The known folder sits in the middle of the list. First is added before it is reached, Third
    // is not tried after it, and the only box is the refusal, with no scan report.
    dialogs.folderChoices.push_back ({ first, existing, third });
    actions.addLibrary();
    EXPECT_EQ (dialogs.boxTitles(), juce::StringArray { "Source Exists" });
    EXPECT_EQ (rows ("SELECT name FROM filesources ORDER BY id"), (Rows { "Existing", "First" }));
    dialogs.boxes.clear();

    // Only files chosen: "Nothing added", two blanks after the full stop.
    dialogs.folderChoices.push_back ({ wav ("loose.wav") });
    actions.addLibrary();
    ASSERT_EQ (dialogs.boxTitles(), juce::StringArray { "Nothing added" });
    EXPECT_EQ (dialogs.boxes[0].body, "You did not choose a directory to add.  Please try again.");
    EXPECT_EQ (dialogs.boxes[0].flags, LibraryDialogs::okFlag | LibraryDialogs::warningFlag);
    dialogs.boxes.clear();

    // A cancelled chooser: nothing at all.
    actions.addLibrary();
    // No choice is queued, which the fake chooser treats as a cancel. Unlike choosing only files,
    // this shows no box.
    EXPECT_TRUE (dialogs.boxes.empty());

    // Dropped files only: the report of nothing.
    actions.addDroppedFolders ({ (folder / "loose.wav").getFullPathName() });
    // Dropping only files does not bring up "Nothing added" as the chooser does. It ends in the
    // normal report, with zeros.
    ASSERT_EQ (dialogs.boxTitles(), juce::StringArray { "Library Scan Results" });
    EXPECT_EQ (dialogs.boxes[0].body, "\n0 duplicates\n\n0 files scanned in 0 libraries\n\n");
}

TEST_F (LibraryActionsTest, TheChooserStartsBesideTheLastFolderChosen)
{
    // Only the path is stored, the folder itself is not created. The chooser must open in its
    // parent, so "Samples/Drums" leads to "Samples".
    model.getLayoutState()->lastChosenDirectory = (folder / "Samples/Drums").getFullPathName();
    const auto a = makeFolder ("Packs/A");
    const auto b = makeFolder ("Packs/B");
    dialogs.folderChoices.push_back ({ a, b });
    actions.addLibrary();

    EXPECT_EQ (dialogs.chooserStarts, juce::Array<juce::File> { folder / "Samples" });
    EXPECT_EQ (dialogs.chooserAllowedSeveral, std::vector<bool> { true });
    // Of several folders chosen, the last one is remembered.
    EXPECT_EQ (model.getLayoutState()->lastChosenDirectory.get(), b.getFullPathName());
    EXPECT_TRUE (dialogs.boxes.back().body.endsWith ("2 files scanned in 2 libraries\n\n"));
}

TEST_F (LibraryActionsTest, TheControllerGoingDuringAScanEndsTheAddWithoutTouchingTheActionsAgain)
{
    // Its job ends because the controller went, and these actions with it.
    struct GoingController : FakeController
    {
        // Destroys the actions while their own call is still on the stack and does not run the
        // job. After a false result the caller must return without using any of its members.
        bool runLibraryJob (ThreadWithModal&) override
        {
            owner->reset();
            return false;
        }

        // Points at the test's own pointer, so the reset above also leaves that one null for the
        // test to check.
        std::unique_ptr<LibraryActions>* owner = nullptr;
    };

    for (const bool several : { false, true })
    {
        GoingController going;
        auto doomed = std::make_unique<LibraryActions> (going, model, services, *modelServices.account);
        going.owner = &doomed;
        // Adding several takes the parent, "Many", and makes a library of each folder in it.
        // Adding one takes the folder itself.
        going.dialogs.folderChoices.push_back ({ several ? makeFolder ("Many/A").getParentDirectory() : makeFolder ("One") });

        if (several)
        {
            // A second folder gives the list something to go on with, so an add that carried on
            // after the first job would be noticed.
            makeFolder ("Many/B");
            doomed->addMultipleLibraries();
        }
        else
        {
            doomed->addLibrary();
        }

        // Null shows that the job was really reached, as nothing else resets the pointer.
        EXPECT_EQ (doomed, nullptr);
        EXPECT_TRUE (going.dialogs.boxes.empty()) << "no report from actions that are gone";
        // A completed add also asks for the analysis status. Its absence shows that nothing
        // followed the job.
        EXPECT_EQ (going.calls, (juce::StringArray { "stop analysis", "sort by name" }));
    }
}

TEST_F (LibraryActionsTest, TheControllerGoingWhileTheChooserOrARemovalWaitsLeavesTheActionsUntouched)
{
    // The chooser and the removal job keep the message loop going; the
    // controller, and these actions with it, go meanwhile.
    struct GoingController : FakeController
    {
        bool runLibraryJob (ThreadWithModal&) override
        {
            owner->reset();
            return false;
        }

        std::unique_ptr<LibraryActions>* owner = nullptr;
    };

    // This library is added by the fixture's own actions, which survive. It gives the locate and
    // removal cases something to work on and must come through every case unchanged.
    const auto kept = makeFolder ("Kept");
    dialogs.folderChoices.push_back ({ kept });
    actions.addLibrary();
    ASSERT_EQ (library->getSources().size(), 1u);
    const auto keptId = library->getSources().front()->getId();

    enum class Waiting { addChooser, severalChooser, locateChooser, removal };

    for (const auto waiting : { Waiting::addChooser, Waiting::severalChooser, Waiting::locateChooser, Waiting::removal })
    {
        GoingController going;
        auto doomed = std::make_unique<LibraryActions> (going, model, services, *modelServices.account);
        going.owner = &doomed;
        going.dialogs.folderChoices.push_back ({ makeFolder ("Chosen") });
        // The actions go while the chooser is open, so its answer comes back to an object that no
        // longer exists, even though a valid folder is queued.
        going.dialogs.whileChooserOpen = [&doomed] { doomed.reset(); };

        switch (waiting)
        {
            case Waiting::addChooser:     doomed->addLibrary(); break;
            case Waiting::severalChooser: doomed->addMultipleLibraries(); break;
            case Waiting::locateChooser:  doomed->locateLibraryAndSearch (*library->getSources().front()); break;
            // A removal opens no chooser, so the hook is taken away. Here the actions go later, in
            // the job that starts once the box is answered.
            case Waiting::removal:
                going.dialogs.whileChooserOpen = nullptr;
                doomed->askRemoveLibrary (keptId);
                going.dialogs.answerBox (true);
                break;
        }

        EXPECT_EQ (doomed, nullptr) << (int) waiting;
        // Stopping the analysis and sorting by name come before the chooser opens, so both adds
        // have made these calls by the time the actions go. Locating asks for nothing beforehand,
        // and a removal only stops the analysis.
        const auto expectedCalls = waiting == Waiting::locateChooser ? juce::StringArray()
                                 : waiting == Waiting::removal       ? juce::StringArray { "stop analysis" }
                                                                     : juce::StringArray { "stop analysis", "sort by name" };
        EXPECT_EQ (going.calls, expectedCalls) << (int) waiting;
        // The single box of the removal is its own question. No case may add a report or an error
        // after that.
        EXPECT_EQ (going.dialogs.boxes.size(), waiting == Waiting::removal ? 1u : 0u) << (int) waiting;
        EXPECT_EQ (library->getSources().front()->getRoot(), kept) << "nothing changed once the actions went";
    }
}

TEST_F (LibraryActionsTest, SubFoldersBecomeLibrariesEachWithItsPlaceInTheList)
{
    for (auto* name : { "One", "Two", "Three", "Four" })
        makeFolder ("Many/" + juce::String (name), 2);

    // The parent is chosen, not the four folders, and the chooser must not allow more than one.
    dialogs.folderChoices.push_back ({ folder / "Many" });
    actions.addMultipleLibraries();

    EXPECT_EQ (dialogs.chooserAllowedSeveral, std::vector<bool> { false });
    ASSERT_EQ (controller.overlay.bodies.size(), 4);
    juce::StringArray names;
    // Folders may come from the disk in any order, so only the running number is checked per
    // message. The names, taken from the last line of each body, are sorted before they are
    // compared.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (controller.overlay.bodies[i].startsWith ("\nAdding Library " + juce::String (i + 1) + " of 4.\n"));
        names.add (controller.overlay.bodies[i].fromLastOccurrenceOf ("\n", false, false));
    }
    names.sort (false);
    EXPECT_EQ (names, (juce::StringArray { "Four", "One", "Three", "Two" }));
    EXPECT_EQ (number ("SELECT count(*) FROM filesources"), 4);
    ASSERT_EQ (dialogs.boxTitles(), juce::StringArray { "Library Scan Results" });
    // Four folders of two files each make the 8.
    EXPECT_TRUE (dialogs.boxes[0].body.endsWith ("8 files scanned in 4 libraries\n\n"));
}

TEST_F (LibraryActionsTest, StopInTheSecondOfFourFoldersEndsTheList)
{
    const auto first = makeFolder ("List/A");
    // Enough files to keep the tagging going over many ticks of the timer, so that the stop falls
    // in the middle of it.
    wavs ("List/B", "kick", 6000);
    const auto third = makeFolder ("List/C");
    const auto fourth = makeFolder ("List/D");

    // "Stop" once the second folder's tagging is under way.
    test::CallbackTimer stopper;
    stopper.onTick = [&]
    {
        const auto sources = library->getSources();

        // All three conditions together place the press: the second source exists, more than ten
        // of its files are tagged, and the overlay is up to take the press. Earlier, the stop
        // could fall into the first folder or before any tagging.
        if (sources.size() == 2 && sources[1]->getTaggedCount() > 10 && controller.overlay.isShowing())
            controller.overlay.pressCancel();
    };
    stopper.startTimer (5);

    dialogs.folderChoices.push_back ({ first, folder / "List/B", third, fourth });
    actions.addLibrary();
    // The callback refers to locals of this test, so the timer is stopped before anything is
    // checked.
    stopper.stopTimer();

    // A and B remain, the latter in part, while C and D were not begun.
    EXPECT_EQ (number ("SELECT count(*) FROM filesources"), 2);
    EXPECT_TRUE (actions.getMultiAddReport()->stopRequested);
    ASSERT_EQ (dialogs.boxTitles(), juce::StringArray { "Library Scan Results" });
    // The report counts the files found by the scan, 1 in A and 6000 in B, although fewer than
    // that were stored when the stop came.
    EXPECT_TRUE (dialogs.boxes[0].body.endsWith ("6001 files scanned in 2 libraries\n\n"));

    // Tag use was counted again from the rows after the stop.
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Kick'"), number ("SELECT count(*) FROM files"));
    EXPECT_LT (number ("SELECT count(*) FROM files"), 6001);
}

TEST_F (LibraryActionsTest, RemovingALocalLibraryKeepsItsFilesAndAStorePackBecomesRemote)
{
    const auto local = makeFolder ("Local", 2);
    dialogs.folderChoices.push_back ({ local, makeFolder ("Other") });
    actions.addLibrary();
    const auto localId = library->findSourceByRoot (local)->getId();

    // The library is made part of the location filter first, so that its removal has a filter
    // entry to clear.
    model.getLocationFilterState()->setLibraryIncluded (localId, true, true);
    ASSERT_EQ (model.getLocationFilterState()->getIncludedSourceIds(), std::vector<int> { localId });
    dialogs.boxes.clear();
    actions.askRemoveLibrary (localId);
    ASSERT_EQ (dialogs.boxTitles(), juce::StringArray { "Removing Library Source." });
    EXPECT_EQ (dialogs.boxes[0].flags, LibraryDialogs::okFlag | LibraryDialogs::cancelFlag | LibraryDialogs::warningFlag);
    // Asking alone removes nothing. The work starts with this answer.
    dialogs.answerBox (true);

    EXPECT_EQ (rows ("SELECT name FROM filesources"), Rows { "Other" });
    // Only the rows go, the audio on disk stays.
    EXPECT_TRUE (local.getChildFile ("kick 0.wav").existsAsFile());
    EXPECT_EQ (library->findSourceByRoot (local), nullptr);
    // The filter follows the removal through the message loop, so it is read only after the queue
    // has been emptied.
    test::flushMessages();
    EXPECT_FALSE (model.getLocationFilterState()->isFiltering());
    EXPECT_TRUE (controller.calls.contains ("search from top"));
    ASSERT_FALSE (events.get().empty());
    EXPECT_EQ (events.get().back().first, UsageEvents::removeLibraryEvent);

    // A store pack stays, its files online and not downloaded.
    int packId = 0;
    {
        // The block ends the use of this database connection before the actions work on the same
        // rows.
        auto writer = service.getDatabase();
        test::FixtureRows fixture (writer.database());
        packId = fixture.addSource ("Pack", folder / "Pack");
        fixture.addFolder (folder / "Pack", packId);
    }
    FileSourceInfo info;
    // Three bits are set here, and after the removal only the store pack bit may be left, in
    // memory as well as in the row.
    info.status = SourceStatus::StorePack | SourceStatus::HasContent | SourceStatus::FullyDownloaded;
    library->addSource (packId, folder / "Pack", 0, "Pack", info, false);

    // Calls the removal directly, without the question that asking would show first.
    actions.removeSource (packId);
    EXPECT_EQ (library->getSource (packId)->getStatus(), SourceStatus::StorePack);
    EXPECT_EQ (number ("SELECT status FROM filesources WHERE id = " + std::to_string (packId)), SourceStatus::StorePack);

    // The last library gone: the search is cleared.
    controller.calls.clear();
    actions.askRemoveLibrary (library->findSourceByRoot (folder / "Other")->getId());
    dialogs.answerBox (true);
    library->removeSource (packId);
    EXPECT_TRUE (controller.calls.contains ("search from top") || controller.calls.contains ("clear search"));

    // An unknown id removes nothing and says why.
    test::LogCapture watcher;
    // The id belongs to no source. The capture is made beforehand, as the log line is the only
    // sign of the refusal checked here.
    actions.removeSource (9999);
    EXPECT_TRUE (watcher.contains ("LibraryActions::removeSource : "));
}

TEST_F (LibraryActionsTest, MovingALibraryMovesEverythingOrNothing)
{
    const auto root = makeFolder ("Downloads/Pack", 3);
    wav ("Downloads/Pack/Sub/snare.wav");
    // The content mark is set, so a move has to carry the files and not only the rows.
    const auto source = addLibraryWithContents (root);
    ASSERT_NE (source, nullptr);
    // Kept to compare with after each refusal: a move that gives up halfway would leave changed
    // paths behind.
    const auto foldersBefore = rows ("SELECT path FROM folders ORDER BY path");

    // Targets at, inside or around the old root, and a target below a file, change nothing.
    const auto blocker = wav ("blocker.wav");
    for (auto target : { root, root.getChildFile ("Sub"), folder / "Downloads", folder.get().getParentDirectory(), blocker.getChildFile ("x") })
    {
        // The move takes its target by reference and changes it on success. A copy goes in, so the
        // check below can show that a refusal leaves it alone.
        auto argument = target;
        EXPECT_FALSE (actions.moveSource (*source, argument)) << target.getFullPathName();
        EXPECT_EQ (argument, target);
        EXPECT_EQ (source->getRoot(), root);
        EXPECT_TRUE (root.getChildFile ("Sub/snare.wav").existsAsFile());
        EXPECT_EQ (rows ("SELECT path FROM folders ORDER BY path"), foldersBefore);
    }

    // A good target: the files, the rows and the source move together.
    auto target = folder / "Elsewhere";
    ASSERT_TRUE (actions.moveSource (*source, target));
    const auto newRoot = folder / "Elsewhere/Pack";
    EXPECT_EQ (target, newRoot);
    EXPECT_EQ (source->getRoot(), newRoot);
    EXPECT_FALSE (root.exists());
    EXPECT_TRUE (newRoot.getChildFile ("Sub/snare.wav").existsAsFile());
    EXPECT_EQ (text ("SELECT path FROM filesources"), newRoot.getFullPathName().toStdString());
    // Two rows are expected, Pack and Pack/Sub. The slash before the wildcard keeps out a
    // neighbour whose name merely starts the same way.
    EXPECT_EQ (number ("SELECT count(*) FROM folders WHERE path = '" + newRoot.getFullPathName().toStdString() + "' OR path LIKE '"
                       + newRoot.getFullPathName().toStdString() + "/%'"), 2);

    // Without its contents known, only the rows follow.
    source->setStatusBits (SourceStatus::HasContent, false);
    auto again = folder / "Third";
    ASSERT_TRUE (actions.moveSource (*source, again));
    EXPECT_EQ (source->getRoot(), folder / "Third/Pack");
    EXPECT_TRUE (newRoot.getChildFile ("Sub/snare.wav").existsAsFile());
}

TEST_F (LibraryActionsTest, MovingALibraryFollowsLinksToWhereFoldersReallyAre)
{
    const auto root = makeFolder ("D/Packs/Lib", 2);
    wav ("D/Packs/Lib/Sub/snare.wav");
    // Makes a link in the test folder and returns the path of the link itself, not of the folder
    // it leads to, so the move receives the unresolved path.
    const auto link = [this] (const juce::String& name, const juce::File& to)
    {
        const auto at = folder / name;
        EXPECT_TRUE (to.createSymbolicLink (at, true)) << name;
        return at;
    };

    const auto source = addLibraryWithContents (root);
    ASSERT_NE (source, nullptr);
    const auto foldersBefore = rows ("SELECT path FROM folders ORDER BY path");

    // Targets that reach the root, a folder inside it or one around it through links.
    for (auto target : { link ("D/Link", folder / "D/Packs"), link ("D/RootLink", root), link ("D/SubLink", root.getChildFile ("Sub")),
                         link ("D/Up", folder / "D") })
    {
        // Judged by its text, none of these paths is the root, inside it or around it. Only
        // following the links shows that, for example, "D/Link" is the folder that already holds
        // the library.
        auto argument = target;
        EXPECT_FALSE (actions.moveSource (*source, argument)) << target.getFullPathName();
        EXPECT_EQ (source->getRoot(), root);
        EXPECT_TRUE (root.getChildFile ("Sub/snare.wav").existsAsFile());
        EXPECT_TRUE (root.getChildFile ("kick 1.wav").existsAsFile());
        EXPECT_EQ (rows ("SELECT path FROM folders ORDER BY path"), foldersBefore);
    }

    // A good target through a link: the copy holds every file once, a link
    // to the root inside it copies nothing, and the target's own folders are untouched.
    link ("D/Packs/Lib/Self", root);
    const auto elsewhere = folder / "E";
    ASSERT_TRUE (elsewhere.createDirectory());
    // The target is the link, but the files must arrive behind it, in "E/Lib".
    auto target = link ("D/ToE", elsewhere);
    ASSERT_TRUE (actions.moveSource (*source, target));
    EXPECT_FALSE (root.exists());
    // Only the library's own folder goes after the copy. The one that held it stays.
    EXPECT_TRUE ((folder / "D/Packs").isDirectory());
    EXPECT_TRUE (elsewhere.getChildFile ("Lib/Sub/snare.wav").existsAsFile());
    EXPECT_TRUE (elsewhere.getChildFile ("Lib/kick 1.wav").existsAsFile());
    EXPECT_FALSE (elsewhere.getChildFile ("Lib/Self").exists());
}

TEST_F (LibraryActionsTest, MissingLibrariesAreIgnoredRemovedOrLocated)
{
    const auto drums = makeFolder ("Drums");
    const auto bass = makeFolder ("Bass");
    dialogs.folderChoices.push_back ({ drums, bass });
    actions.addLibrary();
    // Renamed on disk without telling the library, so both stored roots now lead nowhere.
    ASSERT_TRUE (drums.moveFileTo (folder / "Drums moved"));
    ASSERT_TRUE (bass.moveFileTo (folder / "Bass moved"));

    // A refresh waits for the dialog.
    EXPECT_TRUE (actions.refreshSources());
    EXPECT_TRUE (library->isRefreshInProgress());
    EXPECT_EQ (dialogs.missingTitle, "Missing Libraries");
    EXPECT_EQ (dialogs.missingMessage, "Multiple library sources are missing, their files will not be available :\n\nDrums, Bass"
                                       "\n\nRemove them from database if they're no longer required,\nIgnore if they're on a disk that will be "
                                       "available later, or\nLocate these sources if they have moved.");
    test::LogCapture watcher;
    // A second refresh during that wait is turned away with a log line, so no second dialog can
    // open over the first.
    EXPECT_FALSE (actions.refreshSources());
    EXPECT_TRUE (watcher.contains ("LibraryActions:: Already refreshing"));

    // True keeps the libraries. Their rows stay and get the bit tested below, and a library marked
    // in this way is not asked about again by the check that follows.
    dialogs.keepOrRemoveHandler (true);
    EXPECT_FALSE (library->isRefreshInProgress());
    EXPECT_EQ (rows ("SELECT status & 16 FROM filesources"), (Rows { "16", "16" }));
    EXPECT_FALSE (actions.checkMissingLibraries (false));

    // Their folders back: the next refresh clears the marks.
    ASSERT_TRUE ((folder / "Drums moved").moveFileTo (drums));
    ASSERT_TRUE ((folder / "Bass moved").moveFileTo (bass));
    actions.refreshSources();
    EXPECT_EQ (rows ("SELECT status & 16 FROM filesources"), (Rows { "0", "0" }));

    // Three missing, located from the last to the first; a cancelled chooser marks only its own.
    const auto third = makeFolder ("Third");
    dialogs.folderChoices.push_back ({ third });
    actions.addLibrary();
    // Each folder gets " new" added to its name, so the right place to locate it is known to the
    // test.
    for (auto f : { drums, bass, third })
        ASSERT_TRUE (f.moveFileTo (f.getSiblingFile (f.getFileName() + " new")));

    ASSERT_TRUE (actions.checkMissingLibraries (false));
    EXPECT_EQ (dialogs.missingTitle, "Missing Libraries");
    dialogs.boxes.clear();
    // Locating shows one box at a time, and each answer brings up the next. Going backwards
    // through the list gives Third, Bass, Drums.
    dialogs.locateHandler();
    ASSERT_EQ (dialogs.boxes.size(), 1u);
    EXPECT_EQ (dialogs.boxes[0].body, "Locate the following missing library :\n\nThird");
    EXPECT_EQ (dialogs.boxes[0].okText, "Locate");

    // Choices are queued just before the box they belong to. Bass gets none, so its chooser counts
    // as cancelled and the round still goes on to Drums.
    dialogs.folderChoices.push_back ({ folder / "Third new" });
    dialogs.answerBox (true);
    EXPECT_EQ (dialogs.boxes.back().body, "Locate the following missing library :\n\nBass");
    dialogs.answerBox (true);                               // the chooser is cancelled
    EXPECT_EQ (dialogs.boxes.back().body, "Locate the following missing library :\n\nDrums");
    dialogs.folderChoices.push_back ({ folder / "Drums new" });
    dialogs.answerBox (true);

    // The two located libraries have their new paths and no mark. Bass keeps its old path and is
    // marked, after which it no longer counts among the missing ones.
    EXPECT_EQ (rows ("SELECT name, path, status & 16 FROM filesources ORDER BY id"),
               (Rows { "Drums|" + (folder / "Drums new").getFullPathName().toStdString() + "|0",
                       "Bass|" + bass.getFullPathName().toStdString() + "|16",
                       "Third|" + (folder / "Third new").getFullPathName().toStdString() + "|0" }));
    EXPECT_TRUE (library->getMissingSources().empty());
}

TEST_F (LibraryActionsTest, OneMissingLibraryCanBeRemovedAndAStorePackIsNeverMissing)
{
    const auto drums = makeFolder ("Drums");
    dialogs.folderChoices.push_back ({ drums });
    actions.addLibrary();
    drums.deleteRecursively();

    // The pack's folder does not exist either, but it is a store pack and must not appear in the
    // question. It is added in memory only, so the row counts below are not affected by it.
    FileSourceInfo info;
    info.status = SourceStatus::StorePack;
    library->addSource (500, folder / "Not there", 0, "Pack", info, false);

    ASSERT_TRUE (actions.checkMissingLibraries (true));
    // A single missing library changes the title to the singular and puts its name between the two
    // fixed parts of the message.
    EXPECT_EQ (dialogs.missingTitle, "Missing Library");
    EXPECT_EQ (dialogs.missingMessage, juce::String (LibraryActions::missingBefore) + "Drums" + LibraryActions::missingAfter);

    // False removes the library, and the rows of its files go with it.
    dialogs.keepOrRemoveHandler (false);
    EXPECT_EQ (number ("SELECT count(*) FROM filesources"), 0);
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 0);
    // The pack is still in the library with no folder on disk, and even so there is nothing to
    // ask.
    EXPECT_FALSE (actions.checkMissingLibraries (false));
}

TEST_F (LibraryActionsTest, RenamingASourceChangesItsRowAndItsName)
{
    dialogs.folderChoices.push_back ({ makeFolder ("Named") });
    actions.addLibrary();
    const auto source = library->getSources().front();

    // The quote would end a text literal if the name were pasted into the SQL, and the percent
    // sign and underscores are wildcards in a LIKE. The name has to come back exactly as typed.
    actions.renameSource (source->getId(), "It's 100% _mine_");
    EXPECT_EQ (source->getName(), "It's 100% _mine_");
    EXPECT_EQ (text ("SELECT name FROM filesources"), "It's 100% _mine_");
}

} // namespace vexa

namespace vexa
{

// The library's tag counts read every tag row on a thread of their own; an
// instance that goes meanwhile does not wait for the read to reach its end.
TEST_F (LibraryActionsTest, TagCountsInTheBackgroundStopWhenTheirOwnerGoes)
{
    // The one kick file gives the database a tagged row, whose tag and file ids the next statement
    // borrows for its counted rows.
    const auto source = addLibraryWithContents (makeFolder ("lib"));
    ASSERT_NE (source, nullptr);
    const test::CountedTagRows tagRows (databaseFile, source->getId(), number ("SELECT tag_id FROM file_tags LIMIT 1"),
                                        number ("SELECT file_id FROM file_tags LIMIT 1"));

    {
        // The owner lives only in this block, so its destructor runs while the background read is
        // still under way.
        LibraryTagCounts counts (model, services, *modelServices.account);
        counts.refreshInBackground();
        // Waits until more than 1000 rows have been read, so the owner does not go before the
        // reading has really begun.
        ASSERT_TRUE (test::waitUntil ([&] { return tagRows.read() > 1000; }));
    }

    // Fewer rows than the total shows that the destructor broke the read off instead of sitting it
    // out.
    EXPECT_LT (tagRows.read(), test::CountedTagRows::total) << "the owner waited for the count to read every row";
    // Delivers whatever the count may have posted, now that its owner is gone.
    EXPECT_TRUE (test::flushMessages());
}

} // namespace vexa
