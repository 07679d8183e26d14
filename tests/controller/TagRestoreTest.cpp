/*
 * Takes real audio files through scanning, tagging, deleting a tag, restoring the factory tags and
 * retagging. The fixture scans a small folder into a fresh database before it starts the instance,
 * and the test then uses the instance's own maintenance actions, so the retag really runs. The
 * database, library and tag tree are shared objects that outlive a single test, which is why they
 * are emptied both before and after. Results are read from the database file by direct queries.
 */
#include "controller/TagInstance.h"
#include "indexing/LibraryJobServices.h"
#include "indexing/ScanAndTagJob.h"
#include "support/FixtureSource.h"

namespace vexa
{
namespace
{
    using test::flushMessages;
    using test::queryText;
    using test::runMessageLoopUntil;

    // A started instance on a folder of real audio files that was scanned and
    // tagged into a fresh database, with a window that answers the tag dialogs.
    struct TagRestoreTest : ::testing::Test
    {
        // JUCE keeps a shared object alive while a pointer to it exists. These four hold theirs
        // past the end of the processor, so they can still be emptied in TearDown.
        juce::SharedResourcePointer<LocalDataService> dataService;
        juce::SharedResourcePointer<LibraryState> library;
        juce::SharedResourcePointer<TagsModel> tags;
        juce::SharedResourcePointer<MainLog> log;
        test::TempFolder folder;
        // Initialised from the folder, which therefore has to be declared first.
        juce::File root = folder.get().getChildFile ("Lib");
        std::unique_ptr<TonalithPluginProcessor> processor;
        test::RecordingEditor* window = nullptr;

        void SetUp() override
        {
            // Shared state of an earlier test in the same process would otherwise mix with the new
            // database.
            forgetEverything();
            ASSERT_TRUE (dataService->open (getDatabaseFile(), true));
            // Comes before the scan, which matches the file names against the loaded tags.
            dataService->loadTags();

            // "Kik" and "Snr" are short spellings, so the tags depend on the keywords and not on
            // the plain tag names.
            for (auto* name : { "Drums/Deep Kik 01.wav", "Drums/Snr Tight.wav", "Pads/Warm Pad.wav" })
                ASSERT_TRUE (test::writeWav (root.getChildFile (name)));

            LibraryJobServices services { *dataService, *library, *tags, *log, nullptr, nullptr };
            ScanAndTagJob scan (services, nullptr, "Adding");
            scan.setFolder (root);
            // Called directly and not started as a thread, so the files are stored and tagged
            // before the processor exists.
            ASSERT_TRUE (scan.runThread());

            processor = std::make_unique<TonalithPluginProcessor> (
                [] (TonalithPluginProcessor&) { return std::make_unique<AppActions> (nullptr); },
                [] (TonalithPluginProcessor& p) { return new test::RecordingEditor (p); });
            ASSERT_TRUE (runMessageLoopUntil ([this] { return ! processor->getController()->isStartingUp(); }));
            ASSERT_TRUE (flushMessages());
            actions().loadData();
            actions().stopAnalysis();
            window = test::openEditor (*processor);
            ASSERT_NE (window, nullptr);
            ASSERT_TRUE (flushMessages());
        }

        void TearDown() override
        {
            // The editor must go before its processor. If SetUp stopped early the pointer is null
            // and the delete does nothing.
            delete window;
            processor.reset();
            forgetEverything();
        }

        // Closes the database before deleting its file, as an open file can't be deleted on every
        // platform. The flush at the end delivers messages that the clearing left behind, so they
        // don't reach the next test.
        void forgetEverything()
        {
            dataService->close();
            library->clear();
            tags->resetTree();
            tags->clearFileTagMap();
            getDatabaseFile().deleteFile();
            flushMessages();
        }

        AppActions& actions() { return test::controllerOf (*processor); }

        int fileId (const std::string& name)
        {
            // Throws when the query gives no number, so a misspelt name ends the test here.
            return std::stoi (queryText (getDatabaseFile(), "SELECT id FROM files WHERE name = '" + name + "'"));
        }

        bool fileHasTag (int file, int tagId)
        {
            // True for exactly one row: a tag stored twice on a file gives "2" and counts as a
            // failure.
            return queryText (getDatabaseFile(), "SELECT COUNT(*) FROM file_tags WHERE file_id = " + std::to_string (file)
                                                 + " AND tag_id = " + std::to_string (tagId)) == "1";
        }
    };
}

TEST_F (TagRestoreTest, RestoringFactoryTagsThenRetaggingGivesTheDictionaryTagsBackWithUserTagsIntact)
{
    const auto kick = tags->getTagForKeyword ("kick");
    const auto snare = tags->getTagForKeyword ("snare");
    ASSERT_TRUE (kick != nullptr && snare != nullptr);
    const auto kickId = kick->getId();
    // Ids are fetched once, up front; the checks after the restore rely on files and tags keeping
    // them.
    const auto deepKik = fileId ("Deep Kik 01.wav");
    const auto snr = fileId ("Snr Tight.wav");
    ASSERT_TRUE (fileHasTag (deepKik, kickId));

    // A user tag given by hand to a file whose name doesn't say it.
    auto& tagActions = actions().getTagActions();
    const auto favourite = tagActions.createUserTag ("Favourite Hits", TagNode::standardTag, false, false, false);
    ASSERT_NE (favourite, nullptr);
    tagActions.addTagToItem (actions().getSearchService().getItem (snr), favourite);

    tagActions.deleteTag (kick);
    // Proves that the row is gone, so finding it after the restore means that the retag wrote it
    // again.
    ASSERT_FALSE (fileHasTag (deepKik, kickId));

    // Returns when the retag is done; the checks follow without running the message loop.
    actions().getTagMaintenanceActions().restoreFactoryTags (true, false, true, false);

    ASSERT_NE (tags->getTagById (kickId), nullptr);
    EXPECT_EQ (tags->getTagById (kickId)->getName(), "Kick");
    EXPECT_TRUE (fileHasTag (deepKik, kickId));
    EXPECT_TRUE (fileHasTag (snr, snare->getId()));
    // No keyword in the name could bring this tag back, so its row must have survived the retag.
    EXPECT_TRUE (fileHasTag (snr, favourite->getId()));
    EXPECT_EQ (tags->getTagById (favourite->getId())->getName(), "Favourite Hits");
    EXPECT_EQ (queryText (getDatabaseFile(), "SELECT deleted FROM tags WHERE id = " + std::to_string (favourite->getId())), "0");
    EXPECT_EQ (window->services.overlay.getTitle(), "Retagging all libraries");
    EXPECT_FALSE (library->isLibraryOperationHeld());

    // Counts are the rows that carry each tag.
    EXPECT_EQ (test::queryRows (getDatabaseFile(), "SELECT id FROM tags t WHERE deleted = 0 AND IFNULL(use_count, 0) != "
                                                   "(SELECT COUNT(*) FROM file_tags f WHERE f.tag_id = t.id)"),
               std::vector<std::string>());
}

} // namespace vexa
