/*
 * Starts real plug-in instances in the test process and watches them through recording fakes, a
 * database file on disk and a pumped message loop. The start-up cases follow status and error text
 * from the start-up work to the report and the editor, then break the data folder or the database,
 * or hold up the database to see how two instances wait for each other. They share one data
 * service, which the fixture closes around each case. The clean-up cases lay out files of chosen
 * age, name and depth and compare what is left afterwards. The last part checks owner and
 * permissions of the folders kept under the temporary directory.
 */
#include "controller/AppActions.h"
#include "controller/StartupReport.h"
#include "controller/LifecycleActions.h"
#include "controller/RecordingFakes.h"
#include "database/LocalDataService.h"
#include "database/LocalSearchService.h"
#include "engine/RenderTarget.h"
#include "online/DownloadFiles.h"
#include "state/DataFolder.h"
#include "state/PreviewsFolder.h"
#include "state/SettingsState.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestHelpers.h"
#include "ui/online/CoverCache.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace vexa
{
namespace
{
    const juce::String contactMessage = juce::String ("Fatal error occurred whilst starting, please contact ") + VEXA_COMPANY_EMAIL;

    // A failed start-up leaves isStartingUp() true, so this stays false for an instance that gave
    // up. Cases that expect a failure therefore wait for an alert or an error text instead.
    bool isStarted (TonalithPluginProcessor& processor) { return ! processor.getController()->isStartingUp(); }

    // Each case starts from a closed database, so its first instance opens it.
    struct LifecycleTest : ::testing::Test
    {
        // Points at the one service object in the process, so a case can close it, query it or
        // hold its writer while the instances work with it.
        juce::SharedResourcePointer<LocalDataService> dataService;

        void SetUp() override { dataService->close(); }
        // Closing again afterwards keeps a database opened by one case from reaching the next test
        // in the same process.
        void TearDown() override { dataService->close(); }
    };
}

TEST_F (LifecycleTest, ReportsEachStatusToTheStartupScreenAndStartsWithoutAnAlert)
{
    // Declared before the processor, which is given its address, so it is destroyed after it.
    test::RecordingOnlineServices online;
    auto processor = test::makeProcessor (&online);
    std::unique_ptr<test::RecordingEditor> editor (test::openEditor (*processor));
    ASSERT_NE (editor, nullptr);

    // The instance can be started before the editor has received its statuses, so both are
    // awaited. The flush that follows delivers messages still queued, so a fourth status or a late
    // alert would fail the exact checks below.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return isStarted (*processor) && editor->services.statuses.size() >= 3; }));
    ASSERT_TRUE (test::flushMessages());

    EXPECT_EQ (editor->services.statuses, (std::vector<juce::String> { "Starting", "Checking Database", "Finishing" }));
    EXPECT_TRUE (editor->services.alerts.empty());
    EXPECT_TRUE (dataService->isOpen());
    EXPECT_TRUE (test::controllerOf (*processor).getSearchService().isOpen());
    EXPECT_EQ (online.sessionsRestored, 1) << "the remembered session is restored once per start-up";
    EXPECT_TRUE (getDatabaseFile().existsAsFile());
}

TEST_F (LifecycleTest, ADataFolderThatCannotBeMadeGivesTheDataFolderAlertAndTheInstanceStaysInert)
{
    // A plain file now holds the path of the data folder, so a folder cannot be created there. The
    // real folder is moved aside rather than deleted, to be put back later.
    const auto dataFolder = getDataFolder();
    const auto aside = dataFolder.getSiblingFile ("Vexa-aside");
    ASSERT_TRUE (dataFolder.moveFileTo (aside));
    ASSERT_TRUE (dataFolder.replaceWithText ("a plain file where the folder should be"));

    auto processor = test::makeProcessor();
    std::unique_ptr<test::RecordingEditor> editor (test::openEditor (*processor));
    // The result is kept instead of asserted here, because a failing ASSERT returns from the test
    // at once and would skip putting the data folder back.
    const bool alerted = test::runMessageLoopUntil ([&] { return ! editor->services.alerts.empty(); });
    ASSERT_TRUE (test::flushMessages());

    // The plain file has to go first, since it occupies the path the folder moves back to.
    dataFolder.deleteFile();
    aside.moveFileTo (dataFolder);

    ASSERT_TRUE (alerted);
    ASSERT_EQ (editor->services.alerts.size(), 1u);
    EXPECT_EQ (editor->services.alerts[0].title, "Error starting : data folder");
    EXPECT_EQ (editor->services.alerts[0].message, contactMessage);
    EXPECT_EQ (editor->services.alerts[0].button, "Close");
    EXPECT_TRUE (processor->getController()->isStartingUp());

    // One sample of 0.5 gives the block a magnitude of 0.5 before the call, so a result of 0 shows
    // that processBlock silenced it. The note event must still be in the MIDI buffer afterwards.
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 0, 0.5f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.8f), 0);
    processor->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f) << "an instance that failed to start plays nothing";
    EXPECT_EQ (midi.getNumEvents(), 1);
}

TEST_F (LifecycleTest, ADatabaseThatFailsToOpenGivesTheDatabaseAlertOnceInTheEditorOpenedLater)
{
    // 15 characters repeated 400 times make 6000 characters of text where the database is
    // expected, so the file exists but opening it fails.
    const auto databaseFile = getDatabaseFile();
    ASSERT_TRUE (databaseFile.replaceWithText (juce::String::repeatedString ("not a database ", 400)));

    auto processor = test::makeProcessor();
    auto& actions = test::controllerOf (*processor);
    // Waits for the error text in the report, since this instance never counts as started and has
    // no editor that could record an alert.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return actions.getStartupReport().getError().isNotEmpty(); }));
    EXPECT_EQ (actions.getStartupReport().getError(), "database");
    EXPECT_TRUE (actions.isStartingUp());
    EXPECT_FALSE (dataService->isOpen());

    // No editor was open: the alert waits for the first one.
    std::unique_ptr<test::RecordingEditor> editor (test::openEditor (*processor));
    ASSERT_TRUE (test::flushMessages());
    ASSERT_EQ (editor->services.alerts.size(), 1u);
    EXPECT_EQ (editor->services.alerts[0].title, "Error starting : database");
    EXPECT_EQ (editor->services.alerts[0].message, contactMessage);
    // The first editor has taken the alert. Closing it and opening another on the same processor
    // shows that the pending alert was used up and is not repeated for each editor.
    editor.reset();

    std::unique_ptr<test::RecordingEditor> again (test::openEditor (*processor));
    ASSERT_TRUE (test::flushMessages());
    EXPECT_TRUE (again->services.alerts.empty()) << "the alert is shown once";
    again.reset();

    EXPECT_TRUE (databaseFile.loadFileAsString().startsWith ("not a database")) << "the file is left as it was";
    // Removed so that a later start-up does not meet the same unreadable text.
    databaseFile.deleteFile();
}

TEST_F (LifecycleTest, ASecondInstanceWaitsForTheFirstToOpenTheDatabaseThenSharesIt)
{
    // The order of creation matters: the instance with the lower index opens the database and the
    // next one waits for it.
    auto first = test::makeProcessor();
    auto second = test::makeProcessor();
    ASSERT_EQ (second->getInstanceIndex(), first->getInstanceIndex() + 1);
    auto& firstActions = test::controllerOf (*first);
    auto& secondActions = test::controllerOf (*second);

    {
        // The first instance's open needs the writer, held here for a while.
        auto writer = dataService->getDatabase();
        // Both must have reached the database step before the waiting is judged, otherwise the
        // checks below could pass merely because an instance had not got that far.
        ASSERT_TRUE (test::runMessageLoopUntil ([&] {
            return firstActions.getStartupReport().getStatus() == "Checking Database" && secondActions.getStartupReport().getStatus() == "Checking Database";
        }));
        // Here the timeout is the expected outcome. The loop is kept running for the full limit of
        // 400 so that a second instance starting too early would have its chance to show.
        EXPECT_FALSE (test::runMessageLoopUntil ([&] { return ! secondActions.isStartingUp(); }, 400))
            << "the second does not start before the first has opened the database";
        EXPECT_TRUE (firstActions.isStartingUp());
        EXPECT_EQ (secondActions.getStartupReport().getStatus(), "Checking Database") << "the second waits for the first";
        EXPECT_FALSE (dataService->isOpen());
    }

    // The writer was released at the end of the block above, which lets the first instance open
    // the database and then the second go on.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return isStarted (*first) && isStarted (*second); }));
    EXPECT_TRUE (firstActions.getStartupReport().getError().isEmpty());
    EXPECT_TRUE (secondActions.getStartupReport().getError().isEmpty());
    EXPECT_TRUE (secondActions.getSearchService().isOpen());
    EXPECT_EQ (dataService->getDatabasePath(), getDatabaseFile());
}

TEST_F (LifecycleTest, ALaterInstanceGivesUpAfterABoundedWaitWithTheDatabaseError)
{
    auto first = test::makeProcessor();
    auto second = test::makeProcessor();
    auto& secondActions = test::controllerOf (*second);
    // Shortens the wait so that it runs out while the writer below is still held. The first
    // instance keeps its own behaviour and goes on waiting for the writer.
    secondActions.getLifecycleActions().setDatabaseWaitLimit (300);

    {
        auto writer = dataService->getDatabase();
        ASSERT_TRUE (test::runMessageLoopUntil ([&] { return secondActions.getStartupReport().getError().isNotEmpty(); }));
        EXPECT_EQ (secondActions.getStartupReport().getError(), "database");
        EXPECT_TRUE (first->getController()->isStartingUp()) << "the first is still opening";
    }

    // With the writer free the first instance finishes normally. The second does not try again,
    // although the database is now open.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return isStarted (*first); }));
    EXPECT_TRUE (secondActions.isStartingUp()) << "the instance that gave up stays inert";
}

namespace
{
    constexpr juce::int64 dayMs = 24LL * 60 * 60 * 1000;

    // Creates the file with its parent folders, sets its size, and dates it last, because writing
    // and resizing both renew the modification time. An age of 0 leaves the file dated now.
    // Growing the file pads it with zeros, so large sizes need no content of their own.
    juce::File makeFile (const juce::File& file, juce::int64 ageMs = 0, juce::int64 size = 16)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
        std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) size);

        if (ageMs > 0)
            file.setLastModificationTime (juce::Time (juce::Time::currentTimeMillis() - ageMs));

        return file;
    }

    // Pairs a file with whether the clean-up should have removed it.
    struct Expectation
    {
        juce::File file;
        bool deleted;
    };
}

TEST_F (LifecycleTest, TheCleanUpsDeleteExactlyTheirSetsAndNothingElse)
{
    const auto dataFolder = getDataFolder();
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto previews = getPreviewsFolder();
    const auto staging = LifecycleActions::getStagingDownloadsFolder();
    const auto renders = LifecycleActions::getRendersFolder();
    // Lies in the same temporary directory as the folders being cleaned and is named in the
    // settings, so sparing it cannot be put down to the clean-up not knowing the path.
    const auto userDownloads = temp.getChildFile ("My Vexa Content");
    juce::SharedResourcePointer<SettingsState> settings;
    settings->contentDownloadPath = userDownloads.getFullPathName();

    constexpr juce::int64 mib = 1024 * 1024;
    // Files to be deleted stand beside near misses that differ in one respect, such as age,
    // prefix, extension or depth. For the 7 day limit the ages are 8 and 6 days, for the 2 day
    // limit 3 and 1.
    std::vector<Expectation> cases {
        // Main logs older than 7 days, directly in the log folder.
        { makeFile (dataFolder.getChildFile ("Tonalith_2026-01-01_10-00-00.txt"), 8 * dayMs), true },
        { makeFile (dataFolder.getChildFile ("Tonalith_2026-01-02_10-00-00.txt"), 6 * dayMs), false },
        { makeFile (dataFolder.getChildFile ("Other_2026-01-01.txt"), 30 * dayMs), false },
        { makeFile (dataFolder.getChildFile ("tagTree.json"), 30 * dayMs), false },
        { makeFile (dataFolder.getChildFile ("logs").getChildFile ("Tonalith_old.txt"), 30 * dayMs), false },
        // Partial previews, and the least recently used beyond 50 MiB.
        { makeFile (previews.getChildFile ("a.part")), true },
        { makeFile (previews.getChildFile ("keep.wav"), 30 * dayMs), false },
        { makeFile (previews.getChildFile ("sub").getChildFile ("b.part")), false },
        // Staged downloads: partial files and WAVs, whatever their age.
        { makeFile (staging.getChildFile ("pack.zip.part")), true },
        { makeFile (staging.getChildFile ("sample.wav")), true },
        { makeFile (staging.getChildFile ("pack.zip")), false },
        { makeFile (staging.getChildFile ("inner").getChildFile ("deep.wav")), false },
        // The user's own download folder is never touched.
        { makeFile (userDownloads.getChildFile ("sample.wav"), 30 * dayMs), false },
        { makeFile (userDownloads.getChildFile ("pack.zip.part"), 30 * dayMs), false },
        // Renders older than 2 days, at any depth.
        { makeFile (renders.getChildFile ("old.wav"), 3 * dayMs), true },
        { makeFile (renders.getChildFile ("a").getChildFile ("b").getChildFile ("old.wav"), 3 * dayMs), true },
        { makeFile (renders.getChildFile ("new.wav"), 1 * dayMs), false },
        { makeFile (renders.getChildFile ("old.aif"), 3 * dayMs), false },
    };

    // Six previews of 10 MiB: the one used longest ago goes, 50 MiB stay.
    const auto now = juce::Time::currentTimeMillis();

    // Files 0 to 5 were last used 1, 2, 3, 10, 5 and 6 days ago, so number 3 is the oldest by
    // access time. It sits in the middle by name and all six are freshly written, so choosing by
    // name or modification time would not single it out.
    for (int i = 0; i < 6; ++i)
    {
        auto file = makeFile (previews.getChildFile ("preview" + juce::String (i) + ".ogg"), 0, 10 * mib);
        file.setLastAccessTime (juce::Time (now - (i == 3 ? 10 : 1 + i) * dayMs));
        cases.push_back ({ file, i == 3 });
    }

    // No processor is needed: the clean-up is called directly and its result is checked as soon as
    // it returns.
    AppActions actions (nullptr);
    actions.getLifecycleActions().cleanUpStaleFiles();

    for (const auto& c : cases)
        EXPECT_EQ (! c.file.exists(), c.deleted) << c.file.getFullPathName();

    EXPECT_TRUE (renders.isDirectory());
    EXPECT_TRUE (previews.isDirectory());
    // The settings object is shared within the process, so the path set above must not stay behind
    // for later tests.
    settings->contentDownloadPath = juce::String();

    // Deletes the files one by one because those lying directly in the data folder are not covered
    // by the folder removal below.
    for (const auto& c : cases)
        c.file.deleteFile();

    for (const auto& folder : { previews, staging, renders, userDownloads, dataFolder.getChildFile ("logs") })
        folder.deleteRecursively();
}

TEST_F (LifecycleTest, OnlyTheFirstInstanceCleansUp)
{
    // A staged WAV is deleted whatever its age, so a file made just now is enough to tell whether
    // a clean-up ran.
    const auto staged = makeFile (LifecycleActions::getStagingDownloadsFolder().getChildFile ("a.wav"));
    auto first = test::makeProcessor();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return isStarted (*first); }));
    EXPECT_FALSE (staged.exists());

    // Puts the same file back while the first instance is still alive, so the second one is a
    // later instance and must leave it.
    makeFile (staged);
    auto second = test::makeProcessor();
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return isStarted (*second); }));
    EXPECT_TRUE (staged.exists());
    staged.deleteFile();
}

} // namespace vexa

namespace vexa::test
{

namespace
{
    // A folder no other user may enter or have placed: a real folder (not a
    // link) of this user with no access for others.
    bool isOwnClosedFolder (const juce::File& folder)
    {
        // lstat looks at the path itself, so a link to a folder is not taken for a folder, and a
        // missing path gives false. The mask 077 covers the group and other bits: mode 0700 leaves
        // 0 and passes, 0750 leaves 050 and fails.
        struct stat st {};
        return ::lstat (folder.getFullPathName().toRawUTF8(), &st) == 0 && S_ISDIR (st.st_mode) && st.st_uid == geteuid()
               && (st.st_mode & 077) == 0;
    }
}

// Everything the product keeps in the temporary folder (staged downloads,
// previews, cover thumbnails, renders) sits in folders of the user's own
// within it, never directly in the folder every user shares, never behind a
// link another user planted where the user's folder goes, and never where
// that user's planted files can be seen.
TEST (TemporaryFolders, EveryFolderTheProductKeepsThereIsTheUsersOwn)
{
    // The first pass starts with an empty shared folder, the second with a link already in the
    // place of the user's folder.
    for (const bool planted : { false, true })
    {
        TempFolder shared;
        // Sends temporary paths into this pass's own folder, which is then opened to every user
        // with the sticky bit set, as a system temporary directory is. Declared after the folder,
        // so the variable is restored before the folder goes.
        ScopedEnvironmentVariable tmp { "TMPDIR", shared.get().getFullPathName() };
        ::chmod (shared.get().getFullPathName().toRawUTF8(), 01777);
        const auto theirs = shared / "theirs";
        if (planted)
        {
            // Each subfolder gets a marker file. If the link were followed, the marker would show
            // up in the folder the product returns.
            for (const auto* name : { "downloads", "previews", "coverthumbs", "renders" })
                theirs.getChildFile (name).getChildFile ("planted.bin").create();
            // The link carries the user's own id, for example vexa-1000 for user 1000, and leads
            // to the prepared folder.
            ASSERT_TRUE (theirs.createSymbolicLink (shared / ("vexa-" + juce::String ((int) geteuid())), true));
        }

        // These calls belong inside the loop, after TMPDIR and the link are in place, because the
        // folders are worked out from both.
        const std::pair<const char*, juce::File> folders[] = {
            { "downloads", DownloadFiles::getDownloadsFolder() },
            { "previews", getPreviewsFolder() },
            { "covers", CoverCache::getCoverThumbsFolder() },
            { "renders", RenderTarget::getRendersFolder() },
        };
        for (const auto& [name, folder] : folders)
        {
            SCOPED_TRACE (juce::String (name) + (planted ? ", link planted" : ""));
            EXPECT_TRUE (folder.isAChildOf (shared.get()));
            EXPECT_NE (folder.getParentDirectory(), shared.get()) << "directly in the shared folder";
            EXPECT_TRUE (isOwnClosedFolder (folder));
            // The parent is checked as well, since whoever can write to a folder's parent can
            // rename or replace that folder, however strict its own mode is.
            EXPECT_TRUE (isOwnClosedFolder (folder.getParentDirectory()));
            EXPECT_FALSE (folder.getChildFile ("planted.bin").exists());
        }
    }
}

} // namespace vexa::test
