/*
 * Checks dragging samples out of the app and looking after the rendered-files folder, with a real
 * database and fakes at the edges: drags are recorded, the folder chooser answers at once and
 * library jobs run on the calling thread. The fixture wires these to the real LibraryActions and
 * LibraryFolderJobs, so adding or dropping a library really changes rows. After an action the
 * folder tests compare places that have to agree: the settings, the library in memory, the
 * filesources table and the watch calls noted by sync.
 */
#include "controller/DragActions.h"
#include "controller/FolderChooser.h"
#include "controller/LibraryActions.h"
#include "controller/LibraryFolderJobs.h"
#include "database/LocalDataService.h"
#include "engine/EngineTestFiles.h"
#include "engine/ExternalFileDrag.h"
#include "state/AudioLibraryItem.h"
#include "state/DataFolder.h"
#include "state/DragOptionState.h"
#include "state/FileSource.h"
#include "state/LibraryQueries.h"
#include "state/LibraryState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SettingsState.h"
#include "state/VexaModel.h"
#include "support/DatabaseTestHelpers.h"
#include "support/LibraryJobFixture.h"
#include "support/ModelServicesForTests.h"
#include "support/RecordingEditorServices.h"
#include "support/RecordingSelectionTable.h"
#include "support/TestHelpers.h"
#include "support/ListServices.h"

#include <gtest/gtest.h>

#include <map>

namespace vexa
{

using namespace test;

namespace
{
struct RecordingDrag : ExternalFileDrag
{
    // One entry for each drag handed over, so an empty vector means that nothing was dragged.
    std::vector<juce::StringArray> drags;
    void dragFiles (const juce::StringArray& paths) override { drags.push_back (paths); }
};

struct AnsweringChooser : FolderChooser
{
    // No value plays a cancelled chooser.
    std::optional<juce::File> answer;
    juce::StringArray titles;
    // Runs as if while the chooser waited for the user.
    std::function<void()> whileOpen;

    std::optional<juce::File> chooseFolder (const juce::String& title, const juce::File&) override
    {
        titles.add (title);

        // The hook runs before the answer is read and may destroy the object that asked, so
        // nothing after it may rely on the caller.
        if (auto meanwhile = std::move (whileOpen))
            meanwhile();

        return answer;
    }
};

// Runs the library's jobs to their end, with no editor open.
struct JobsOnlyController : LibraryActions::Controller
{
    ThreadWithModal::Overlay* getModals() override { return nullptr; }
    LibraryDialogs* getLibraryDialogs() override { return nullptr; }
    void stopAnalysis() override {}
    void runAnalysisIfRequired() override {}
    // Calls runThread() directly, so the job is over when this returns and a test can check its
    // results on the next line. True says that the job was run, not that it succeeded.
    bool runLibraryJob (ThreadWithModal& job) override { job.runThread(); return true; }
    void rerunSearch (bool) override {}
    void clearSearch() override {}
    void sortByName() override {}
    void reloadSelectedSample() override {}
    void updateAnalysisStatus() override {}
};

// Answers id look-ups from a map filled by itemFor(). The folder queries find nothing, which is
// enough for tests that select single files.
struct FilesById : LibraryQueries
{
    std::map<int, juce::File> files;
    std::vector<FolderRecord> getChildFolders (int) override { return {}; }
    std::vector<FolderRecord> getFolderParents (const juce::File&) override { return {}; }
    std::vector<int> getChildFolderIds (int) override { return {}; }

    juce::Array<juce::File> getFilePathsForIds (const FileIdSet& ids) override
    {
        juce::Array<juce::File> paths;

        // operator[] inserts an empty juce::File for an id it doesn't know, so an item made
        // without itemFor() would yield an empty path and no error.
        for (auto id : ids)
            paths.add (files[id]);

        return paths;
    }
};

class DragActionsTest : public ::testing::Test
{
protected:
    DragActionsTest()
    {
        getDataFolder().deleteRecursively();
        EXPECT_TRUE (data.open (getDatabaseFile(), true));
        model.createFreshState();
        // Just the path is set. The folder isn't created, so a test can see whether the action
        // does that.
        settings->pathForRenderedFiles = (folder / "Rendered").getFullPathName();
    }

    ~DragActionsTest() override
    {
        // The settings object is shared and may live on, so what a test switched on must not reach
        // the next one.
        settings->useCustomRenderedFilesPath = false;
        settings->pathForRenderedFiles = SettingsState::getDefaultRenderedFilesPath();
        data.close();
        getDataFolder().deleteRecursively();
    }

    std::shared_ptr<AudioLibraryItem> itemFor (int id, const juce::File& file)
    {
        // Registered first, so that a look-up by id and the item itself give the same file.
        queries.files[id] = file;
        return std::make_shared<AudioLibraryItem> (*listServices.favourites, id, file.getFileName(), file, 1, file.getSize(), 0,
                                                   juce::String(), juce::String());
    }

    // Counts rows in the database file, where a doubled or missing library shows even if the list
    // in memory looks right.
    int renderedSources() const
    {
        return std::stoi (queryText (getDatabaseFile(), "SELECT count(*) FROM filesources WHERE name = 'Rendered files'"));
    }

    TempFolder folder;
    ModelServicesForTests shared;
    LibraryState library;
    FilesById queries;
    LocalDataService data;
    juce::SharedResourcePointer<SettingsState> settings;
    RecordingSelectionTable table;
    test::ListServices listServices;
    SampleListModel list { *listServices.log, *listServices.library, *listServices.favourites };
    MultipleSelectionModel selection { *shared.tags, table };
    VexaModel model { ModelServices { *shared.log, library, *shared.tags, *shared.favourites, *shared.account, queries },
                      &list, &selection };
    RecordingDrag drag;
    AnsweringChooser chooser;
    RecordingSync sync;
    LibraryJobServices jobServices { data, library, *shared.tags, *shared.log, nullptr, &sync };
    JobsOnlyController controller;
    LibraryActions libraryActions { controller, model, jobServices, *shared.account };
    LibraryFolderJobs libraryFolders { controller, libraryActions, jobServices };
    RecordingEditorServices toasts;
    bool editorOpen = true;
    // Comes last, so that what it is given is built before it and destroyed after it. Toasts are
    // fetched through a function, which lets a test close the editor midway by clearing
    // editorOpen.
    DragActions actions { DragActions::Services { model, *settings, *shared.log, data, library, drag, chooser,
                                                  &libraryFolders,
                                                  [this]() -> ToastNotifications* { return editorOpen ? &toasts : nullptr; } } };
};
} // namespace

TEST_F (DragActionsTest, AMultiSelectionAlwaysDragsItsFilesRaw)
{
    const auto a = writeWav (folder / "a.wav", 48000.0, 2, 480, constant (0.2f));
    const auto b = writeWav (folder / "b.wav", 48000.0, 2, 480, constant (0.2f));
    model.selectItem (itemFor (1, a));
    selection.addItem (itemFor (1, a));
    selection.addItem (itemFor (2, b));

    // Stereo files would be rendered one by one; a selection goes as it is.
    EXPECT_EQ (actions.startDragSelection (false), juce::StringArray (a.getFullPathName(), b.getFullPathName()));
    // One drag with two paths. Two drags of one path each would be wrong, as the target would get
    // them separately.
    ASSERT_EQ (drag.drags.size(), 1u);
    EXPECT_EQ (drag.drags[0].size(), 2);
}

TEST_F (DragActionsTest, ARawDragIsAlwaysReadyAndAFileThatIsGoneIsShown)
{
    // Never written, so the path leads to no file.
    const auto gone = folder / "gone.wav";
    model.getDragOptionState()->DRAG_RAW = true;
    EXPECT_TRUE (actions.isDragReady());

    EXPECT_TRUE (actions.startDrag (true, *itemFor (3, gone)).isEmpty());
    EXPECT_TRUE (drag.drags.empty());
    ASSERT_EQ (toasts.toasts.size(), 1u);
    EXPECT_EQ (toasts.toasts[0].type, (int) ToastMessage::warning);
    EXPECT_TRUE (toasts.toasts[0].text.contains (gone.getFullPathName()));

    // Without an editor the function gives null. The drag must still be refused, and the toast
    // count stays at 1.
    editorOpen = false;
    EXPECT_TRUE (actions.startDrag (true, *itemFor (3, gone)).isEmpty());
    EXPECT_EQ (toasts.toasts.size(), 1u);
}

TEST_F (DragActionsTest, SwitchingTheRenderedFilesFolderOnTwiceAddsOneLibrary)
{
    const juce::File rendered (settings->pathForRenderedFiles.get());
    ASSERT_FALSE (rendered.exists());

    actions.setUseCustomRenderedFilesPath (true);
    EXPECT_TRUE (rendered.isDirectory());
    EXPECT_TRUE (settings->useCustomRenderedFilesPath.get());
    // The addition is noted in the database as well as in the settings.
    EXPECT_EQ (data.appMeta().get ("added_rendered_lib"), "1");
    EXPECT_EQ (renderedSources(), 1);
    ASSERT_NE (library.findSourceByRoot (rendered), nullptr);
    EXPECT_EQ (library.findSourceByRoot (rendered)->getName(), "Rendered files");
    EXPECT_EQ (sync.get(), juce::StringArray ("watch " + rendered.getFullPathName()));
    // Adding the folder must not leave the library held once the call is back.
    EXPECT_FALSE (library.isLibraryOperationHeld());

    // Switching off keeps the library, and switching on again must find it: without that check the
    // row, the source and the watch call would each become two.
    actions.setUseCustomRenderedFilesPath (false);
    actions.setUseCustomRenderedFilesPath (true);
    EXPECT_EQ (renderedSources(), 1);
    EXPECT_EQ (library.getSources().size(), 1u);
    EXPECT_EQ (sync.get().size(), 1);
}

TEST_F (DragActionsTest, ChoosingAFolderMovesTheLibraryOnlyWhenTheOldFolderWasOne)
{
    const juce::File first (settings->pathForRenderedFiles.get());
    const auto second = folder / "Second";
    const auto third = folder / "Third";
    second.createDirectory();
    third.createDirectory();
    // Renders made before are already in the second folder.
    writeWav (second.getChildFile ("Kick Reversed [1234abcd].wav"), 44100.0, 1, 4410, sine (100.0, 44100.0));

    // The same folder again: the library is added when missing.
    first.createDirectory();
    chooser.answer = first;
    actions.chooseRenderedFilesFolder();
    EXPECT_EQ (chooser.titles, juce::StringArray ("Choose a folder"));
    ASSERT_NE (library.findSourceByRoot (first), nullptr);
    // The folder is a library by now, so choosing it once more adds nothing.
    actions.chooseRenderedFilesFolder();
    EXPECT_EQ (library.getSources().size(), 1u);

    // Another folder: the old library goes, the new one comes with the files it holds.
    chooser.answer = second;
    actions.chooseRenderedFilesFolder();
    EXPECT_EQ (library.findSourceByRoot (first), nullptr);
    // The old folder's watch has to end with its library, or changes there would still be
    // followed.
    EXPECT_TRUE (sync.get().contains ("unwatch " + first.getFullPathName()));
    ASSERT_NE (library.findSourceByRoot (second), nullptr);
    EXPECT_EQ (renderedSources(), 1);
    // The join gives a name just when the new library was scanned as it was added; a source row
    // alone would leave the result without the file.
    EXPECT_EQ (queryText (getDatabaseFile(), "SELECT f.name FROM files f JOIN filesources s ON s.id = f.source_id "
                                             "WHERE s.name = 'Rendered files'"),
               "Kick Reversed [1234abcd].wav");
    EXPECT_EQ (settings->pathForRenderedFiles.get(), second.getFullPathName());

    // The old folder was no library: only the setting changes.
    library.removeSource (library.findSourceByRoot (second)->getId());
    // Taken after the library was removed, so a higher count could come from the next choice
    // alone.
    const auto callsBefore = sync.get().size();
    chooser.answer = third;
    actions.chooseRenderedFilesFolder();
    EXPECT_EQ (library.findSourceByRoot (third), nullptr);
    EXPECT_EQ (sync.get().size(), callsBefore);
    EXPECT_EQ (settings->pathForRenderedFiles.get(), third.getFullPathName());

    // Cancelled: nothing.
    chooser.answer.reset();
    actions.chooseRenderedFilesFolder();
    EXPECT_EQ (settings->pathForRenderedFiles.get(), third.getFullPathName());
}

// The chooser keeps the message loop going: the controller, and these actions
// with it, may go before it answers.
TEST_F (DragActionsTest, AFolderChosenAfterTheActionsWentChangesNothing)
{
    const auto before = settings->pathForRenderedFiles.get();
    // A separate instance, which can be destroyed while the fixture's own actions stay whole. It
    // gets no toast function.
    auto doomed = std::make_unique<DragActions> (DragActions::Services { model, *settings, *shared.log, data, library, drag,
                                                                         chooser, &libraryFolders, {} });
    chooser.answer = folder / "Chosen";
    ASSERT_TRUE (chooser.answer->createDirectory());
    chooser.whileOpen = [&doomed] { doomed.reset(); };

    // The hook empties doomed while the method is still running, so the call goes through a raw
    // pointer. Once the chooser returns, the method may not touch its own members; it has to
    // notice that its object is gone and leave the setting alone.
    auto* going = doomed.get();
    going->chooseRenderedFilesFolder();

    EXPECT_EQ (doomed, nullptr);
    EXPECT_EQ (settings->pathForRenderedFiles.get(), before);
    EXPECT_TRUE (library.getSources().empty());
}

// A rendered-files folder inside a library is that library's already; made a
// library of its own it would take the folder's rows from the other one.
TEST_F (DragActionsTest, ARenderedFolderInsideALibraryIsLeftToThatLibrary)
{
    const auto documents = folder / "Documents";
    const auto rendered = documents.getChildFile ("Vexa").getChildFile ("Renders");
    writeWav (documents.getChildFile ("Kick.wav"), 44100.0, 1, 4410, sine (100.0, 44100.0));
    // The folder has to exist before Documents is added, as that scan is what gives it a row.
    ASSERT_TRUE (rendered.createDirectory());
    ASSERT_TRUE (libraryActions.addSource (documents, {}));
    const auto documentsId = library.findSourceByRoot (documents)->getId();
    // Reads which source the folder's row belongs to, by its full path.
    const auto folderOwner = [&rendered] {
        return queryText (getDatabaseFile(), "SELECT source_id FROM folders WHERE path = '"
                                                 + rendered.getFullPathName().toStdString() + "'");
    };
    // Confirms the start: the row belongs to Documents. Otherwise the same check at the end would
    // prove nothing.
    ASSERT_EQ (folderOwner(), std::to_string (documentsId));

    settings->pathForRenderedFiles = rendered.getFullPathName();
    actions.setUseCustomRenderedFilesPath (true);

    // The switch was turned on, yet no row named Rendered files appears, Documents remains the one
    // source and the folder's row keeps its owner.
    EXPECT_EQ (renderedSources(), 0);
    EXPECT_EQ (library.getSources().size(), 1u);
    EXPECT_EQ (folderOwner(), std::to_string (documentsId));
    EXPECT_FALSE (library.isLibraryOperationHeld());
}

} // namespace vexa
