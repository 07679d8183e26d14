// Longer than most: the tag store's cases share one real database fixture and
// its generated library; splitting them would repeat it.
#include "indexing/TagMatcher.h"
#include "database/LocalDataService.h"
#include "database/FileTagStore.h"
#include "database/ScanPageCache.h"
#include "state/StringHash.h"
#include "state/TagsModel.h"
#include "state/AudioLibraryItem.h"
#include "state/DownloadStatus.h"
#include "state/FileSource.h"
#include "state/LibraryState.h"
#include "support/DatabaseTestHelpers.h"
#include "support/FakeOverlay.h"
#include "support/FixtureRows.h"
#include "support/CountedTagRows.h"
#include "support/TagTestHelpers.h"
#include "support/TestHelpers.h"
#include "support/LogCapture.h"
#include "support/ListServices.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <future>

#include <sqlite3.h>

namespace vexa
{

namespace
{
    using Rows = std::vector<std::string>;

    // A tag's fields copied by value, so that a tree can still be compared after resetTree has
    // emptied the model.
    struct TreeRow
    {
        int id, parentId, type;
        juce::String name;
        juce::StringArray names, excludes;

        bool operator== (const TreeRow& o) const
        {
            return id == o.id && parentId == o.parentId && type == o.type && name == o.name && names == o.names && excludes == o.excludes;
        }
    };

    // Sorted by id, so two snapshots compare equal whatever order the model lists its tags in.
    std::vector<TreeRow> snapshot (const TagsModel& model)
    {
        std::vector<TreeRow> rows;

        for (auto& tag : model.getAllTags())
            rows.push_back ({ tag->getId(), tag->getParentId(), (int) tag->getType(), tag->getName(), tag->getNames(), tag->getExcludes() });

        std::sort (rows.begin(), rows.end(), [] (auto& a, auto& b) { return a.id < b.id; });
        return rows;
    }

    // Each test gets its own database file in a temporary folder and then compares three things
    // that must agree: the rows in the file, the tag model in memory and, where a job runs, what
    // its overlay was told. SetUp opens the database but loads no tags, so each test calls
    // loadTags itself and can prepare a dictionary first.
    struct TagStorage : ::testing::Test
    {
        void SetUp() override
        {
            // The model is shared by everyone who holds a pointer to it, so it is emptied before
            // the test relies on what it contains.
            tags->resetTree();
            tags->clearFileTagMap();
            ASSERT_TRUE (service.open (databaseFile, true));
        }

        // Gives one string per row with its columns joined by a bar, such as 2|Drums|-1. The query
        // runs through the service's writer, the connection on which STRINGHASH is available to
        // these statements.
        Rows rows (const std::string& sql)
        {
            return service.withWriter ([&] (LocalDataService::WriterAccess& w) { return test::queryRows (w.database(), sql); });
        }

        // The first row alone, or an empty string if there is none, so a query that finds nothing
        // fails against an expected 0 instead of passing.
        std::string value (const std::string& sql)
        {
            const auto all = rows (sql);
            return all.empty() ? std::string() : all.front();
        }

        // Runs a single statement. Parameters are bound as text and count from 1 in SQLite, hence
        // the i + 1.
        void exec (const std::string& sql, const std::vector<juce::String>& values = {})
        {
            service.withWriter ([&] (LocalDataService::WriterAccess& w)
            {
                SQLite::Statement statement (w.database(), sql);

                for (size_t i = 0; i < values.size(); ++i)
                    statement.bind ((int) i + 1, values[i].toStdString());

                statement.exec();
            });
        }

        // Adds the source and its root folder's row within one writer access, and gives back the
        // source id that the file rows refer to.
        int addSource (const juce::String& rootName)
        {
            const auto root = folder / rootName;

            return service.withWriter ([&] (LocalDataService::WriterAccess& w)
            {
                test::FixtureRows rows (w.database());
                const auto id = rows.addSource (rootName, root);
                rows.addFolder (root, id);
                return id;
            });
        }

        // A file row with one tag row per tag name, or the Untagged row.
        int addFile (int sourceId, const juce::String& relativeFolder, const juce::String& name,
                     const juce::StringArray& tagNames = {}, int status = 1)
        {
            test::FixtureRows::File row;
            row.name = name;
            row.sourceId = sourceId;
            row.path = relativeFolder;
            row.status = status;
            row.fileSize = 100;
            row.dateAdded = 0;

            const auto fileId = service.withWriter ([&] (LocalDataService::WriterAccess& w)
            {
                return test::FixtureRows (w.database()).addFile (row);
            });

            // Tag names are looked up in the model, so loadTags must have run. The rows go in
            // without the tag store, which is why tests that check counts or the file-tag map call
            // recountTagUsage and loadFileTagMap after adding files.
            for (auto& tagName : tagNames.isEmpty() ? juce::StringArray { TagNode::untaggedName } : tagNames)
                addRow (fileId, tags->getTagByHash (stringHash (tagName)));

            return fileId;
        }

        // Returns nothing because ASSERT_NE needs a void function. A failed assertion leaves this
        // helper but not the test that called it.
        void addRow (int fileId, const TagNode::Ptr& tag)
        {
            ASSERT_NE (tag, nullptr);

            service.withWriter ([&] (LocalDataService::WriterAccess& w)
            {
                test::FixtureRows (w.database()).addTagRow (fileId, tag->getId(), stringHash (tag->getName()));
            });
        }

        // Sorted by the number of the tag and not by when the row was written, so Untagged, with
        // id 0, comes first in the expected lists.
        Rows tagsOfFile (int fileId)
        {
            return rows ("SELECT tag_id FROM file_tags WHERE file_id = " + std::to_string (fileId) + " ORDER BY tag_id");
        }

        // The name must belong to a tag in the model, since the result of the lookup is used at
        // once. Built-in ids follow from the dictionary, so tests ask for them here instead of
        // writing them down.
        int idOf (const juce::String& tagName)
        {
            return tags->getTagByHash (stringHash (tagName))->getId();
        }

        // Every file has a row of a live tag that is no store tag: search finds it.
        Rows unfindableFiles()
        {
            return rows ("SELECT f.id FROM files AS f WHERE NOT EXISTS (SELECT 1 FROM file_tags AS ft JOIN tags AS t ON t.id = ft.tag_id "
                         "WHERE ft.file_id = f.id AND t.deleted = 0 AND IFNULL(t.type, 0) <> 7)");
        }

        // Taken before and after recountTagUsage: if both are equal, the counts kept step by step
        // match a full count of the rows.
        Rows useCounts() { return rows ("SELECT id, use_count FROM tags ORDER BY id"); }

        // The order of these members matters. databaseFile is made from folder, and as members are
        // destroyed in reverse, the service goes before the tag model and before the folder its
        // database lies in.
        test::TempFolder folder;
        juce::File databaseFile = folder / "vexa.db3";
        juce::SharedResourcePointer<TagsModel> tags;
        juce::SharedResourcePointer<MainLog> mainLog;
        LocalDataService service;

        // The matcher is made anew for each call, so it works on the tree as it is now, also after
        // a reset and a reload.
        std::vector<TagNode::Ptr> tagsForPath (const juce::String& path, const juce::String& stopFolder)
        {
            return TagMatcher (*tags, *mainLog).getTagsForPath (path, stopFolder, false);
        }
    };
}

// Runs loadTags twice on the same database with the tree emptied between. The log lines tell which
// way each load went, and the snapshots show that the stored rows rebuild the same tree.
TEST_F (TagStorage, FirstRunStoresTheDictionaryAndTheNextStartLoadsTheSameTree)
{
    test::LogCapture watcher;
    service.tags().loadTags();

    EXPECT_TRUE (watcher.text().contains ("LocalDataService:: No tags in database, loading from file"));
    // The ids go from 0 to 2: no row has id 1, which the check on ids below confirms.
    EXPECT_EQ (rows ("SELECT id, name, parent_id FROM tags WHERE id < 4 ORDER BY id"),
               (Rows { "0|Untagged|-1", "2|Drums|-1", "3|Drum Machine|2" }));
    EXPECT_EQ (value ("SELECT count(*) FROM tags"), std::to_string (tags->getAllTags().size()));
    EXPECT_EQ (value ("SELECT count(*) FROM tags WHERE id < 0 OR id = 1 OR name IN ('Tags', 'No Key', 'C maj', 'B min')"), "0");
    // IS NOT also counts a row whose hash is NULL, whereas a plain inequality would give NULL
    // there and pass over it.
    EXPECT_EQ (value ("SELECT count(*) FROM tags WHERE tag_hash IS NOT STRINGHASH(name)"), "0");
    EXPECT_EQ (rows ("SELECT exclude FROM tag_excludes ORDER BY exclude"), (Rows { "construction ?kit", "cymatic", "f ?maj", "f ?min" }));
    EXPECT_EQ (value ("SELECT type FROM tags WHERE name = 'Vexa'"), "7");

    // Taken before resetTree, as the tags of the second load have to come from the rows and not
    // from what was still in memory.
    const auto firstRun = snapshot (*tags);
    tags->resetTree();
    service.tags().loadTags();

    EXPECT_TRUE (watcher.text().contains ("LocalDataService:: Get tag names from DB"));
    EXPECT_TRUE (snapshot (*tags) == firstRun);
    // The snapshot compares fields, while these two lines check that the keyword lookup and the
    // path matcher work on a tree that was loaded from rows.
    EXPECT_EQ (tags->getTagForKeyword ("kik")->getName(), "Kick");
    EXPECT_EQ (test::namesOf (tagsForPath ("/lib/Cymatic Kick/x.wav", "/lib")), std::set<juce::String> { "Kick" });

    // Loaded once: a second call changes nothing.
    service.tags().loadTags();
    EXPECT_EQ (tags->getAllTags().size(), firstRun.size());
}

// The dictionary breaks off after an opening bracket, so it cannot be parsed. It must end up under
// the set-aside name with its text unchanged, and the load must go on with the built-in tags.
TEST_F (TagStorage, AnUnreadableDictionaryIsSetAsideAndTheBuiltInOneIsStored)
{
    const auto dataFolder = getDataFolder();

    {
        test::ScopedUserDictionary dictionary ("{ \"Drums\": [");
        service.tags().loadTags();
        EXPECT_FALSE (dataFolder.getChildFile (TagsModel::dictionaryFileName).exists());
    }

    const auto aside = dataFolder.getChildFile (TagsModel::setAsideFileName);
    EXPECT_EQ (aside.loadFileAsString(), "{ \"Drums\": [");
    // Deleted by hand, so that the set-aside file does not stay in the data folder for a later
    // test.
    aside.deleteFile();

    // The database holds the whole built-in tree, so nothing is lost for the next start.
    const auto builtIn = snapshot (*tags);
    // Two empty trees would also be equal, so the size shows that the built-in dictionary was
    // really loaded.
    EXPECT_GT (builtIn.size(), 100u);
    EXPECT_EQ (rows ("SELECT count(*) FROM tags"), Rows { std::to_string (builtIn.size()) });

    tags->resetTree();
    service.tags().loadTags();
    EXPECT_EQ (snapshot (*tags), builtIn);
}

// Follows a new tag from its creation to the rows, the model and the overlay. Of the four files
// one matches by name, one by folder, one by a name that is the tag itself, and Boomer.wav does
// not match because Boom is just part of a word.
TEST_F (TagStorage, UserTagIsAppliedToMatchingFilesWithTheRightCounts)
{
    service.tags().loadTags();
    const auto source = addSource ("lib");
    const auto loop = addFile (source, ".", "Big Boom Loop.wav");
    const auto other = addFile (source, ".", "Boomer.wav");
    const auto inFolder = addFile (source, "FX/Boom", "hit.wav", { "Snare" });
    const auto named = addFile (source, ".", "Boom.wav", { "Kick" });
    // Both calls come after the files are added: the first stores the use counts of the rows, the
    // second gives the model each file's tags. The new tag's changes are then made on top of a
    // correct start.
    service.fileTags().recountTagUsage();
    service.fileTags().loadFileTagMap();

    test::FakeOverlay overlay;
    const auto tag = service.tags().createUserTag ("Boom", TagNode::standardTag, true, &overlay);

    ASSERT_NE (tag, nullptr);
    // Ids of user tags begin at 10001, well away from the built-in ones, so queries in these tests
    // tell the two apart by comparing with 10000.
    EXPECT_EQ (tag->getId(), 10001);
    EXPECT_EQ (rows ("SELECT file_id FROM file_tags WHERE tag_id = 10001 ORDER BY file_id"),
               (Rows { std::to_string (loop), std::to_string (inFolder), std::to_string (named) }));
    // The loop had just the Untagged row, which the new tag replaces. Files that already had Snare
    // or Kick keep those rows beside the new one.
    EXPECT_EQ (tagsOfFile (loop), Rows { "10001" });
    EXPECT_EQ (tagsOfFile (other), Rows { "0" });
    EXPECT_EQ (rows ("SELECT id, name, parent_id, use_count, deleted, type FROM tags WHERE id >= 10000"), Rows { "10001|Boom|-1|3|0|0" });
    EXPECT_EQ (rows ("SELECT name FROM tag_names WHERE tag_id = 10001"), Rows { "boom" });
    // Two files began as untagged. Boom replaces that row on the loop, so Boomer.wav is the one
    // left.
    EXPECT_EQ (value ("SELECT use_count FROM tags WHERE id = 0"), "1");

    EXPECT_EQ (tag->getCount(), 3);
    EXPECT_EQ (tags->getTagById (0)->getCount(), 1);
    EXPECT_EQ (tags->getFileTags (loop), std::vector<int> { 10001 });
    // Tags come in the order in which the file received them, so the new one is last.
    EXPECT_EQ (tags->getFileTags (inFolder), (std::vector<int> { idOf ("Snare"), 10001 }));

    EXPECT_EQ (overlay.getTitle(), "Finished applying new tag");
    EXPECT_EQ (overlay.body, "Tag applied to 3 files.");
    EXPECT_EQ (overlay.flags, 1);

    // The counts were changed by the job itself. A full recount must not alter them.
    const auto counts = useCounts();
    service.fileTags().recountTagUsage();
    EXPECT_EQ (useCounts(), counts);
    EXPECT_TRUE (unfindableFiles().empty());
}

// Cancels while the job is under way and then looks for leftovers in the model, the tag rows, the
// names, the file rows and the counts.
TEST_F (TagStorage, CancellingTheNewTagJobLeavesNoTrace)
{
    service.tags().loadTags();
    const auto source = addSource ("lib");
    const auto loop = addFile (source, ".", "Boom Loop.wav");
    service.fileTags().loadFileTagMap();
    const auto before = useCounts();

    test::FakeOverlay overlay;
    // JUCE calls timers from the message loop, so the press arrives while createUserTag is waiting
    // for its job and not before it starts. The lambda refers to the overlay, which therefore has
    // to live until then.
    juce::Timer::callAfterDelay (1, [&overlay] { overlay.pressCancel(); });

    EXPECT_EQ (service.tags().createUserTag ("Boom", TagNode::standardTag, true, &overlay), nullptr);
    // The title is still that of the running job, so the cancel came before the finishing message.
    EXPECT_EQ (overlay.getTitle(), "Applying new tag");

    EXPECT_EQ (tags->getTagById (10001), nullptr);
    EXPECT_EQ (tags->getTagForKeyword ("boom"), nullptr);
    EXPECT_EQ (value ("SELECT count(*) FROM tags WHERE id >= 10000"), "0");
    EXPECT_EQ (value ("SELECT count(*) FROM tag_names WHERE tag_id >= 10000"), "0");
    EXPECT_EQ (tagsOfFile (loop), Rows { "0" });
    EXPECT_EQ (useCounts(), before);

    // Nothing comes back here because a cancelled tag is not kept as a deleted one. The next tag
    // also gets 10001, so the cancelled one used up no id.
    service.tags().restoreDeletedUserTags();
    EXPECT_EQ (tags->getTagById (10001), nullptr);
    EXPECT_EQ (service.tags().createUserTag ("Other", TagNode::standardTag, false, nullptr)->getId(), 10001);
}

// The job must not hold the database for its whole run. The overlay is called from within the job,
// which makes its setProgress the place to try two other writes: one through the service from
// another thread and one from a second connection.
TEST_F (TagStorage, OtherWritersGetThroughWhileTheNewTagJobRuns)
{
    service.tags().loadTags();
    const auto source = addSource ("lib");
    addFile (source, ".", "Boom Loop.wav");
    service.fileTags().loadFileTagMap();

    // Writes from another thread and from another connection, made while the
    // job reports progress; each gets a generous wait before it counts as stalled.
    struct WritingOverlay : test::FakeOverlay
    {
        WritingOverlay (LocalDataService& s, const juce::File& file) : service (s), databaseFile (file) {}

        void setProgress (double value) override
        {
            FakeOverlay::setProgress (value);

            // Progress is reported many times but the probe runs once. A second CREATE TABLE probe
            // would fail, as the table would already exist.
            if (tried.exchange (true))
                return;

            // The future is kept in a member because the destructor of one returned by std::async
            // waits for its task. A local one would hold up the job here, and a write that waits
            // for the job could then never finish.
            viaService = std::async (std::launch::async, [this]
            {
                service.withWriter ([] (LocalDataService::WriterAccess& w) { w.database().exec ("CREATE TABLE probe (x)"); });
            });
            // The wait has a limit, so a stalled write shows as a failed expectation and not as a
            // test that hangs.
            serviceWrote = viaService.wait_for (std::chrono::milliseconds (test::generousWaitMs)) == std::future_status::ready;

            try
            {
                // BEGIN IMMEDIATE asks for SQLite's write lock at once, so it fails if another
                // connection holds it. The rollback gives the lock back without changing anything.
                // An exception leaves the flag false, which the test checks at the end.
                auto other = test::openDirectly (databaseFile);
                other.exec ("BEGIN IMMEDIATE");
                other.exec ("ROLLBACK");
                otherConnectionWrote = true;
            }
            catch (const std::exception&) {}
        }

        LocalDataService& service;
        juce::File databaseFile;
        std::atomic<bool> tried { false }, serviceWrote { false }, otherConnectionWrote { false };
        std::future<void> viaService; // a stalled write finishes once the job has let go
    };

    WritingOverlay overlay (service, databaseFile);
    const auto tag = service.tags().createUserTag ("Boom", TagNode::standardTag, true, &overlay);

    // Has to be an assertion: without a probe the future has no task behind it, and waiting on it
    // would be undefined.
    ASSERT_TRUE (overlay.tried.load());
    // Waits for the write even when it was slow, so that no thread still uses the service when the
    // fixture is taken down.
    overlay.viaService.wait();
    ASSERT_NE (tag, nullptr);
    EXPECT_TRUE (overlay.serviceWrote.load());
    EXPECT_TRUE (overlay.otherConnectionWrote.load());
    EXPECT_EQ (tag->getCount(), 1);
}

// A name counts as taken if a built-in tag or a live user tag has it. An empty name is refused in
// the same way, with a null result and no new row.
TEST_F (TagStorage, AUserTagCannotTakeANameThatIsInUse)
{
    service.tags().loadTags();
    const auto before = rows ("SELECT * FROM tags ORDER BY id");

    EXPECT_EQ (service.tags().createUserTag ("Kick", TagNode::standardTag, false, nullptr), nullptr);
    EXPECT_EQ (service.tags().createUserTag ("", TagNode::standardTag, false, nullptr), nullptr);

    // The rows were read before either attempt, so equality covers every column of the built-in
    // tags, including their counts and hashes.
    EXPECT_EQ (rows ("SELECT * FROM tags WHERE id < 10000 ORDER BY id"), before);
    EXPECT_EQ (tags->getTagForKeyword ("kick")->getId(), idOf ("Kick"));

    // A deleted tag's name is free again; the new tag takes its place.
    const auto mine = service.tags().createUserTag ("Mine", TagNode::standardTag, false, nullptr);
    service.tags().createUserTag ("Yours", TagNode::standardTag, false, nullptr);
    // deleteTag changes the rows and removeTag takes the tag out of the model. Both are needed, as
    // the name would otherwise still be in use in one of the two.
    service.tags().deleteTag (mine->getId());
    tags->removeTag (mine);
    // Deleting Mine frees that name alone: Yours still belongs to a live tag.
    EXPECT_EQ (service.tags().createUserTag ("Yours", TagNode::standardTag, false, nullptr), nullptr);

    const auto again = service.tags().createUserTag ("Mine", TagNode::standardTag, false, nullptr);
    ASSERT_NE (again, nullptr);
    // Yours got 10002, and the second Mine gets 10003 and not the old id. The deleted row with
    // 10001 is gone, so the name is held by one row in each table.
    EXPECT_EQ (rows ("SELECT id, name, deleted FROM tags WHERE id >= 10000 ORDER BY id"), (Rows { "10002|Yours|0", "10003|Mine|0" }));
    EXPECT_EQ (rows ("SELECT tag_id, name, deleted FROM tag_names WHERE tag_id >= 10000 ORDER BY tag_id"),
               (Rows { "10002|yours|0", "10003|mine|0" }));
}

// Takes one user tag through its whole life: given to files, deleted but kept, restored, deleted
// again and erased. After each deletion every file must still have a row of a live tag that is not
// a store tag, or a search would miss it.
TEST_F (TagStorage, DeletingRestoringAndErasingUserTagsKeepsEveryFileFindable)
{
    service.tags().loadTags();
    const auto source = addSource ("lib");
    const auto alone = addFile (source, ".", "a.wav");
    const auto withStore = addFile (source, ".", "b.wav", { "Vexa", "Untagged" });
    const auto withKick = addFile (source, ".", "c.wav", { "Kick" });
    service.fileTags().recountTagUsage();
    service.fileTags().loadFileTagMap();

    auto mine = service.tags().createUserTag ("Mine", TagNode::genreTag, false, nullptr);
    // Written straight into the table, as the test needs an exclude to follow through deleting and
    // restoring. 10001 is the id that Mine has just received.
    exec ("INSERT INTO tag_excludes VALUES (10001, 'mine ?x', 0, STRINGHASH('Mine'))");
    // The result counts the files that gained the tag, here all three.
    EXPECT_EQ (service.fileTags().addTagToFiles ({ alone, withStore, withKick }, mine->getId()), 3);
    EXPECT_EQ (tagsOfFile (alone), Rows { "10001" });

    // Leaves no Untagged row in the table, so those found after Mine is deleted must have been
    // added by that deletion.
    service.tags().deleteTag (0);
    EXPECT_EQ (value ("SELECT count(*) FROM file_tags WHERE tag_id = 0"), "0");

    // Both the lone file and the one with only a store tag besides get Untagged.
    EXPECT_EQ (service.fileTags().getFilesOnlyTaggedWith (10001), (std::vector<int> { alone, withStore }));
    // Comes before the tag leaves the model. The two files listed above get their Untagged row
    // here, while the one that also has Kick needs none.
    service.tags().deleteTag (10001);
    tags->removeTag (mine);

    EXPECT_EQ (tagsOfFile (alone), Rows { "0" });
    EXPECT_EQ (tagsOfFile (withStore), (Rows { "0", std::to_string (idOf ("Vexa")) }));
    EXPECT_EQ (tagsOfFile (withKick), Rows { std::to_string (idOf ("Kick")) });
    // The same two tags as in the rows above but in the other order: the map keeps the order in
    // which tags were given, and Untagged was added last.
    EXPECT_EQ (tags->getFileTags (withStore), (std::vector<int> { idOf ("Vexa"), 0 }));
    // The row stays, marked as deleted and with a count of 0, which is what makes the restore
    // below possible.
    EXPECT_EQ (rows ("SELECT deleted, use_count FROM tags WHERE id = 10001"), Rows { "1|0" });
    EXPECT_EQ (value ("SELECT use_count FROM tags WHERE id = 0"), "2");
    EXPECT_EQ (tags->getTagById (0)->getCount(), 2);
    EXPECT_TRUE (unfindableFiles().empty());

    // Restored as it was: type, hash, names and excludes.
    service.tags().restoreDeletedUserTags();
    const auto restored = tags->getTagById (10001);
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getType(), TagNode::genreTag);
    EXPECT_EQ (restored->getHash(), stringHash ("Mine"));
    EXPECT_EQ (restored->getNames(), juce::StringArray { "mine" });
    EXPECT_EQ (restored->getExcludes(), juce::StringArray { "mine ?x" });
    EXPECT_EQ (tags->getTagForKeyword ("mine"), restored);
    // UNION ALL keeps both rows. A plain UNION would merge two equal zeros into one, and a missing
    // name or exclude would go unnoticed.
    EXPECT_EQ (rows ("SELECT deleted FROM tag_names WHERE tag_id = 10001 UNION ALL SELECT deleted FROM tag_excludes WHERE tag_id = 10001"),
               (Rows { "0", "0" }));

    // Loads the tree again to show that the restore reached the database and not just the model.
    tags->resetTree();
    service.tags().loadTags();
    EXPECT_EQ (tags->getTagById (10001)->getNames(), juce::StringArray { "mine" });

    // Erased for good, excludes included.
    service.tags().deleteTag (10001);
    // Erasing works on tags that are marked as deleted, so deleteTag has to come first.
    tags->removeTag (tags->getTagById (10001));
    service.tags().eraseDeletedUserTags();
    // Adds up what is left in the three tables, so a single 0 shows that tag, names and excludes
    // are all gone.
    EXPECT_EQ (value ("SELECT (SELECT count(*) FROM tags WHERE id >= 10000) + (SELECT count(*) FROM tag_names WHERE tag_id >= 10000)"
                      " + (SELECT count(*) FROM tag_excludes WHERE tag_id >= 10000)"), "0");
    EXPECT_TRUE (unfindableFiles().empty());
}

// Replaces the dictionary with one that orders its tags differently and has no Snare. Built-in ids
// change with the order, so the file rows have to move to the new id of the same name, and rows
// whose name is gone must not end up on another tag.
TEST_F (TagStorage, FactoryResetRelinksRowsByNameAndLeavesNoFileUnfindable)
{
    const auto ambient = juce::String::fromUTF8 ("Ambi\xc3\xabnt \xf0\x9f\x8c\x8a");
    // Ids are given in the order of the text, starting at 2: Drums 2, Kick 3, Snare 4, the ambient
    // tag 5.
    const auto first = R"({ "Drums": { "Kick": { "names": ["kick"] }, "Snare": { "names": ["snare"] } }, ")" + ambient + R"(": { "names": [] } })";
    // The same counting gives the ambient tag 2, Drums 3 and Kick 4, so Kick now has the id that
    // Snare had before.
    const auto second = R"({ ")" + ambient + R"(": { "names": [] }, "Drums": { "Kick": { "names": ["kick"] } } })";

    // Declared out here because the file ids are needed after both dictionary blocks have ended.
    int kick, snare, both, amb, mine;
    {
        test::ScopedUserDictionary dictionary (first);
        service.tags().loadTags();
        const auto source = addSource ("lib");
        kick = addFile (source, ".", "1.wav", { "Kick" });
        snare = addFile (source, ".", "2.wav", { "Snare" });
        both = addFile (source, ".", "3.wav", { "Kick", "Snare" });
        amb = addFile (source, ".", "4.wav", { ambient });
        mine = addFile (source, ".", "5.wav");
        service.fileTags().addTagToFiles ({ mine }, service.tags().createUserTag ("Mine", TagNode::standardTag, false, nullptr)->getId());
    }

    {
        test::ScopedUserDictionary dictionary (second);
        // The tree is emptied before the reset and again after it, so the tags checked below were
        // built by the last three calls and not left over from the first dictionary.
        tags->resetTree();
        service.tags().resetFactoryTags();
        tags->resetTree();
        service.tags().getAndCreateTags();
        service.tags().loadTagNames();
        service.tags().loadTagExcludes();
    }

    EXPECT_EQ (idOf (ambient), 2);
    EXPECT_EQ (idOf ("Kick"), 4);
    EXPECT_EQ (value ("SELECT count(*) FROM tags WHERE tag_hash IS NOT STRINGHASH(name)"), "0");
    EXPECT_EQ (tagsOfFile (kick), Rows { "4" });
    EXPECT_EQ (tagsOfFile (amb), Rows { "2" });
    EXPECT_EQ (tagsOfFile (mine), Rows { "10001" });
    // Snare's row keeps its old id 4 raised by the offset. Without the shift it would read as
    // Kick, whose new id is 4.
    EXPECT_EQ (tagsOfFile (both), (Rows { "4", std::to_string (4 + TagStore::shiftedFileTagIdOffset) }));
    // A shifted id belongs to no live tag, so the file that had nothing but Snare is given an
    // Untagged row to stay findable.
    EXPECT_EQ (tagsOfFile (snare), (Rows { "0", std::to_string (4 + TagStore::shiftedFileTagIdOffset) }));
    // Kick counts two files, its own and the shared one. Untagged counts the former Snare file,
    // and the user tag keeps both its id and its count.
    EXPECT_EQ (rows ("SELECT id, use_count FROM tags WHERE id IN (0, 2, 4, 10001) ORDER BY id"),
               (Rows { "0|1", "2|1", "4|2", "10001|1" }));
    // This test never calls loadFileTagMap itself, so these two lines show that the map in memory
    // followed the moved rows.
    EXPECT_EQ (tags->getFileTags (kick), std::vector<int> { 4 });
    EXPECT_EQ (tags->getFileTags (snare), (std::vector<int> { 4 + TagStore::shiftedFileTagIdOffset, 0 }));
    EXPECT_TRUE (unfindableFiles().empty());
}

// Removes the same tag twice. The first call takes the count from 1 to 0, and the second finds no
// row and must not take it below that, in the table or in the model.
TEST_F (TagStorage, RemovingATagFromAFileCountsOnlyARowThatWasThere)
{
    service.tags().loadTags();
    const auto source = addSource ("lib");
    const auto file = addFile (source, ".", "a.wav", { "Kick", "Snare" });
    service.fileTags().recountTagUsage();
    // Loads the tree again so that the model starts from the counts that recountTagUsage has just
    // stored.
    tags->resetTree();
    service.tags().loadTags();
    service.fileTags().loadFileTagMap();

    EXPECT_FALSE (service.fileTags().removeTagFromFile (file, idOf ("Snare")));
    EXPECT_FALSE (service.fileTags().removeTagFromFile (file, idOf ("Snare")));
    EXPECT_EQ (value ("SELECT use_count FROM tags WHERE name = 'Snare'"), "0");
    EXPECT_EQ (tags->getTagById (idOf ("Snare"))->getCount(), 0);
    EXPECT_EQ (tags->getFileTags (file), std::vector<int> { idOf ("Kick") });
    // Kick's row was not touched, so the tag still counts as having samples.
    EXPECT_TRUE (tags->getTagById (idOf ("Kick"))->hasSamples());
}

// Goes through the cases of the Untagged rule with adding and removing in bulk. An ordinary tag
// replaces the Untagged row. A store tag does not, and a file left with nothing but genre or store
// tags gets the row back.
TEST_F (TagStorage, BulkTagChangesKeepTheUntaggedRuleAndExactCounts)
{
    service.tags().loadTags();
    const auto source = addSource ("lib");
    // Named for what they become: storeOnly also starts out with the Untagged row and gets its
    // store tag further down.
    const auto untagged = addFile (source, ".", "u.wav");
    const auto storeOnly = addFile (source, ".", "s.wav");
    const auto kick = addFile (source, ".", "k.wav", { "Kick" });
    const auto kickGenre = addFile (source, ".", "kg.wav", { "Kick", "Techno" });
    const auto genreOnly = addFile (source, ".", "g.wav", { "Techno" });
    const auto kickSnare = addFile (source, ".", "ks.wav", { "Kick", "Snare" });
    service.fileTags().recountTagUsage();
    tags->resetTree();
    service.tags().loadTags();
    service.fileTags().loadFileTagMap();

    const auto snare = idOf ("Snare");
    // Two files gain the tag. The second call gives 0 because the file already has it, so no row
    // is added and no count goes up.
    EXPECT_EQ (service.fileTags().addTagToFiles ({ untagged, kick }, snare), 2);
    EXPECT_EQ (service.fileTags().addTagToFiles ({ kick }, snare), 0);
    EXPECT_EQ (tagsOfFile (untagged), Rows { std::to_string (snare) });

    // A store tag never replaces the Untagged row.
    EXPECT_EQ (service.fileTags().addTagToFiles ({ storeOnly }, idOf ("Vexa")), 1);
    EXPECT_EQ (tagsOfFile (storeOnly), (Rows { "0", std::to_string (idOf ("Vexa")) }));

    // Both files lose Kick. The one left with a genre gets Untagged beside it, while the one that
    // still has Snare does not.
    service.fileTags().removeTagFromFiles ({ kickGenre, kickSnare }, tags->getTagById (idOf ("Kick")));
    EXPECT_EQ (tagsOfFile (kickGenre), (Rows { "0", std::to_string (idOf ("Techno")) }));
    EXPECT_EQ (tagsOfFile (kickSnare), Rows { std::to_string (snare) });

    // A genre that was a file's only tag leaves the Untagged row behind.
    service.fileTags().removeTagFromFiles ({ genreOnly }, tags->getTagById (idOf ("Techno")));
    EXPECT_EQ (tagsOfFile (genreOnly), Rows { "0" });

    // The file already had its Untagged row beside the store tag, so the removal must not add a
    // second one.
    service.fileTags().removeTagFromFiles ({ storeOnly }, tags->getTagById (idOf ("Vexa")));
    EXPECT_EQ (tagsOfFile (storeOnly), Rows { "0" });

    // The file-tag map holds what the rows hold: the Untagged row became the snare's.
    EXPECT_EQ (tags->getFileTags (untagged), std::vector<int> { snare });
    EXPECT_EQ (tags->getFileTags (genreOnly), std::vector<int> { 0 });
    EXPECT_EQ (tags->getFileTags (kickSnare), std::vector<int> { snare });

    // All the changes above adjusted the counts one at a time, and a full recount has to come to
    // the same numbers.
    const auto counts = useCounts();
    service.fileTags().recountTagUsage();
    EXPECT_EQ (useCounts(), counts);

    // Compares the count in the model with the stored one for each tag this test touched, as the
    // two are kept separately.
    for (auto id : { 0, snare, idOf ("Kick"), idOf ("Techno"), idOf ("Vexa") })
        EXPECT_EQ (std::to_string (tags->getTagById (id)->getCount()),
                   value ("SELECT use_count FROM tags WHERE id = " + std::to_string (id))) << id;

    EXPECT_TRUE (unfindableFiles().empty());
}

// The tag model follows only what was stored: a write the database refuses
// leaves the file-tag map and the counts as they were.
TEST_F (TagStorage, ATagWriteTheDatabaseRefusesLeavesTheTagModelAsItWas)
{
    service.tags().loadTags();
    const auto source = addSource ("lib");
    const auto untagged = addFile (source, ".", "u.wav");
    const auto kick = addFile (source, ".", "k.wav", { "Kick" });
    service.fileTags().recountTagUsage();
    tags->resetTree();
    service.tags().loadTags();
    service.fileTags().loadFileTagMap();

    const auto snare = idOf ("Snare");
    // The state before the refused write: the map, the counts of the two tags the write would
    // change, and the file rows in the order they were written.
    const auto mapBefore = tags->getFileTags (untagged);
    const auto countsBefore = std::make_pair (tags->getTagById (0)->getCount(), tags->getTagById (snare)->getCount());
    const auto rowsBefore = rows ("SELECT file_id, tag_id FROM file_tags ORDER BY id");

    // Created after the files, because it refuses every insert into file_tags and would stop the
    // fixture's own rows too. RAISE(ABORT) makes the insert fail with an error, which the service
    // passes on as an exception.
    exec ("CREATE TRIGGER refuse_tag_rows BEFORE INSERT ON file_tags BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW (service.fileTags().addTagToFiles ({ untagged, kick }, snare), std::exception);

    EXPECT_EQ (tags->getFileTags (untagged), mapBefore);
    EXPECT_EQ (tags->getFileTags (kick), std::vector<int> { idOf ("Kick") });
    EXPECT_EQ (std::make_pair (tags->getTagById (0)->getCount(), tags->getTagById (snare)->getCount()), countsBefore);
    // The untagged file still has its Untagged row, so no part of replacing it with Snare stayed
    // behind.
    EXPECT_EQ (rows ("SELECT file_id, tag_id FROM file_tags ORDER BY id"), rowsBefore);
}

// Each of these names would break if it were pasted into SQL, used as a pattern, handled byte by
// byte or cut to a fixed length.
TEST_F (TagStorage, NamesWithQuotesWildcardsEmojiOrFiveHundredCharactersAreStoredAndMatchedExactly)
{
    service.tags().loadTags();
    const auto source = addSource ("lib");
    const auto exact = addFile (source, ".", "loop 50%_kick.wav");
    const auto lookAlike = addFile (source, ".", "loop 50x_kick.wav");

    const juce::StringArray names { "Bob's \"Best\"", "50%_kick", juce::String::fromUTF8 ("\xf0\x9f\x94\xa5 fire"),
                                    juce::String::repeatedString ("y", 500) };
    std::vector<int> ids;

    for (auto& name : names)
    {
        // Just the name with the wildcards is applied to files. The two files differ in one
        // character, which a pattern would let pass.
        const auto tag = service.tags().createUserTag (name, TagNode::standardTag, name == "50%_kick", nullptr);
        ASSERT_NE (tag, nullptr) << name;
        ids.push_back (tag->getId());
    }

    EXPECT_EQ (tagsOfFile (exact), Rows { std::to_string (ids[1]) });
    EXPECT_EQ (tagsOfFile (lookAlike), Rows { "0" });
    // The hash is worked out once in C++ and once by the SQL function. Both must agree for every
    // name, the emoji and the long one included.
    EXPECT_EQ (value ("SELECT count(*) FROM tags WHERE id >= 10000 AND tag_hash IS NOT STRINGHASH(name)"), "0");

    tags->resetTree();
    service.tags().loadTags();

    for (size_t i = 0; i < ids.size(); ++i)
    {
        const auto tag = tags->getTagById (ids[i]);
        ASSERT_NE (tag, nullptr);
        EXPECT_EQ (tag->getName(), names[(int) i]);
        // The names of a tag are stored in lower case, so the lookup uses the lower-case form
        // while getName keeps the spelling that was given.
        EXPECT_EQ (tags->getTagForKeyword (names[(int) i].toLowerCase()), tag);
    }

    const auto found = tagsForPath ("/lib/" + names[2] + " take.wav", "/lib");
    // Searches the result instead of comparing all of it, since other tags may match the same
    // path.
    EXPECT_NE (std::find (found.begin(), found.end(), tags->getTagById (ids[2])), found.end());

    // As a LIKE pattern the last underscore would match the final k and delete the row. Compared
    // exactly it matches nothing, and the row stays until the full name is given.
    service.tags().deleteTagName ("50%_kic_");
    EXPECT_EQ (value ("SELECT count(*) FROM tag_names WHERE name = '50%_kick'"), "1");
    service.tags().deleteTagName ("50%_kick");
    EXPECT_EQ (value ("SELECT count(*) FROM tag_names WHERE name = '50%_kick'"), "0");
}

// Writes a real sound file and gives it tags in several rounds: a write that fails, one that
// replaces Untagged, one that repeats a tag, and two on a file that ends up with just a store tag.
TEST_F (TagStorage, RetaggingAFileReplacesItsUntaggedRowInOneTransaction)
{
    service.tags().loadTags();
    const auto sourceId = addSource ("lib");
    const auto root = folder / "lib";
    const auto wav = root.getChildFile ("Drums").getChildFile ("Kick").getChildFile ("kick 1.wav");
    {
        wav.getParentDirectory().createDirectory();
        juce::AudioBuffer<float> silence (1, 441);
        silence.clear();
        juce::WavAudioFormat format;
        // The writer takes over the stream and finishes the file when it is destroyed at the end
        // of this block. The file size compared further down is therefore final.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::FileOutputStream (wav), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (silence, 0, silence.getNumSamples());
    }

    const FileSource source (sourceId, root, 0, "lib", FileSource::noRootFolder, 1, 1, 1, 0, 0);
    const auto fileId = addFile (sourceId, "Drums/Kick", wav.getFileName());
    const auto kick = tags->getTagById (idOf ("Kick"));
    const auto drums = tags->getTagById (idOf ("Drums"));

    // A failing write leaves the file as it was and says so.
    EXPECT_FALSE (service.fileTags().retagFile (wav, source, { kick, kick }, fileId));
    EXPECT_EQ (tagsOfFile (fileId), Rows { "0" });

    EXPECT_TRUE (service.fileTags().retagFile (wav, source, { kick, drums }, fileId));
    EXPECT_EQ (tagsOfFile (fileId), (Rows { "2", std::to_string (kick->getId()) }));
    // DISTINCT folds the two tag rows into one, which shows that both hold the same file details.
    // The path is relative to the source's root, and the size is that of the file on disk.
    EXPECT_EQ (rows ("SELECT DISTINCT file_path, file_name, source_id, length, loop, filesize FROM file_tags WHERE file_id = " + std::to_string (fileId)),
               Rows { wav.getParentDirectory().getRelativePathFrom (root).toStdString() + "|kick 1.wav|" + std::to_string (sourceId)
                      + "|-1|0|" + std::to_string (wav.getSize()) });
    EXPECT_EQ (value ("SELECT count(*) FROM file_tags WHERE date_added > 0 AND file_id = " + std::to_string (fileId)), "2");

    // Kick is already there and Drums is not passed, yet the call succeeds and both stay:
    // retagging adds what is missing and does not remove other tags.
    EXPECT_TRUE (service.fileTags().retagFile (wav, source, { kick }, fileId));
    EXPECT_EQ (tagsOfFile (fileId), (Rows { "2", std::to_string (kick->getId()) }));

    // Nothing, or a store tag alone, leaves an untagged file findable.
    const auto other = addFile (sourceId, ".", "x.wav");
    EXPECT_TRUE (service.fileTags().retagFile (root.getChildFile ("x.wav"), source, {}, other));
    EXPECT_TRUE (service.fileTags().retagFile (root.getChildFile ("x.wav"), source, { tags->getTagById (idOf ("Vexa")) }, other));
    EXPECT_EQ (tagsOfFile (other), (Rows { "0", std::to_string (idOf ("Vexa")) }));
    EXPECT_TRUE (unfindableFiles().empty());
}

// Changes counts and a parent on tags that are already stored, then reloads the tree to see that
// the parent came from the row.
TEST_F (TagStorage, CountsAndParentsOfStoredTagsChangeInPlace)
{
    service.tags().loadTags();
    const auto kick = tags->getTagById (idOf ("Kick"));
    const auto first = service.tags().createUserTag ("First", TagNode::standardTag, false, nullptr);
    const auto second = service.tags().createUserTag ("Second", TagNode::standardTag, false, nullptr);

    // The numbers are differences, not totals: Kick goes from 0 to 2. First would go from 0 to -3,
    // but its stored count stops at 0.
    service.fileTags().addTagCounts ({ { kick->getId(), 2 }, { idOf ("Snare"), 0 }, { first->getId(), -3 } });
    EXPECT_EQ (value ("SELECT use_count FROM tags WHERE name = 'Kick'"), "2");
    EXPECT_EQ (kick->getCount(), 2);
    EXPECT_EQ (value ("SELECT use_count FROM tags WHERE name = 'First'"), "0");

    service.tags().setTagParents ({ second }, first->getId());
    EXPECT_EQ (value ("SELECT parent_id FROM tags WHERE name = 'Second'"), std::to_string (first->getId()));
    // Lists the user tags in order of id, without any of the built-in ones.
    EXPECT_EQ (service.tags().getUserTagIds(), (std::vector<int> { first->getId(), second->getId() }));

    tags->resetTree();
    service.tags().loadTags();
    // Compares pointers within the new tree, so both tags are looked up again after the reload.
    // The pointers taken earlier belong to the old one.
    EXPECT_EQ (tags->getTagById (second->getId())->getParent(), tags->getTagById (first->getId()));
}

// Adds a tag to one library item and checks that the row takes its details from the item: the
// length, the loop flag and the size set below come back as 2000, 1 and 1234.
TEST_F (TagStorage, AddingATagToOneSampleWritesItsRowOnce)
{
    test::ListServices listServices;
    service.tags().loadTags();
    const auto sourceId = addSource ("lib");
    const auto root = folder / "lib";
    juce::SharedResourcePointer<LibraryState> library;
    // The source is also added to the shared library state, which the item and the tag store can
    // look it up in. It is removed again on the last line, since that state is shared beyond this
    // test.
    library->addSource (sourceId, root, 1, "lib", {}, false);

    const auto sample = root.getChildFile ("Loops").getChildFile ("groove.wav");
    sample.create();
    const auto fileId = addFile (sourceId, "Loops", "groove.wav", { "Kick" });
    service.fileTags().loadFileTagMap();

    AudioLibraryItem item (*listServices.favourites, fileId, "groove", sample, sourceId, 1234, 0, {}, {});
    item.setLength (2000);
    item.setLoop (true);
    const auto snare = tags->getTagById (idOf ("Snare"));
    test::LogCapture watcher;

    // Adding Snare a second time must leave one row and a count of 1. The text tag has no stored
    // row behind it, and none of the three calls may throw: a failure goes to the log, which is
    // checked below.
    service.fileTags().addTagToFile (item, snare);
    service.fileTags().addTagToFile (item, snare);
    service.fileTags().addTagToFile (item, tags->getOrCreateTextTag ("word"));

    // The last column compares the stored hash with one worked out here and gives 1 if they are
    // equal.
    EXPECT_EQ (rows ("SELECT file_path, file_name, source_id, length, loop, filesize, tag_hash = STRINGHASH('Snare') FROM file_tags WHERE tag_id = "
                     + std::to_string (snare->getId())),
               Rows { "Loops|groove.wav|" + std::to_string (sourceId) + "|2000|1|1234|1" });
    EXPECT_EQ (value ("SELECT use_count FROM tags WHERE name = 'Snare'"), "1");
    EXPECT_EQ (snare->getCount(), 1);
    EXPECT_EQ (tags->getFileTags (fileId), (std::vector<int> { idOf ("Kick"), snare->getId() }));
    EXPECT_TRUE (watcher.text().contains ("LocalDataService:: Exception add tag to item : "));

    library->removeSource (sourceId);
}

// Counts depend on the sources searched and on the login: a remote file is counted when logged in
// and left out otherwise. No sources at all means a count of 0, not a count of everything.
TEST_F (TagStorage, RefreshedCountsCoverTheSearchedSourcesAndHideStoreFilesWithoutLogin)
{
    service.tags().loadTags();
    const auto first = addSource ("one");
    const auto second = addSource ("two");
    addFile (first, ".", "a.wav", { "Kick" });
    addFile (first, ".", "b.wav", { "Kick" }, DownloadStatus::remote);
    addFile (second, ".", "c.wav", { "Kick" });
    const auto kick = tags->getTagById (idOf ("Kick"));

    // Source one has a local and a remote Kick file, source two a local one. That gives 2 with a
    // login, 1 without, and 2 for both sources without.
    const std::vector<std::tuple<std::vector<int>, bool, int>> cases {
        { { first }, true, 2 }, { { first }, false, 1 }, { { first, second }, false, 2 }, { {}, true, 0 },
    };

    for (auto& [sources, loggedIn, expected] : cases)
    {
        // A value that no case expects, so a tag that the refresh passed over would show up as 99.
        kick->setCount (99);
        service.fileTags().refreshTagCounts (sources, loggedIn);
        EXPECT_EQ (kick->getCount(), expected);
        EXPECT_EQ (kick->hasSamples(), expected > 0);
    }
}

// A sort of every tag row takes megabytes that the allocator keeps resident
// after the count, so the counts are taken without one, and still come out
// in tag order.
TEST_F (TagStorage, TagCountsOfSourcesAreTakenWithoutASort)
{
    service.tags().loadTags();
    const auto sourceId = addSource ("one");
    addFile (sourceId, ".", "a.wav", { "Snare", "Kick" });
    addFile (sourceId, ".", "b.wav", { "Kick" });
    addFile (sourceId, ".", "c.wav", { "Kick" }, DownloadStatus::remote);

    // Collects the text of each statement that sorted. SQLite takes a plain function pointer and a
    // context pointer, so the callback is static and gets its list through the context.
    struct Sorts
    {
        static int onStatement (unsigned, void* context, void* statement, void*)
        {
            auto& sorts = *static_cast<std::vector<std::string>*> (context);
            auto* stmt = static_cast<sqlite3_stmt*> (statement);

            // This counter tells how many sorts the statement has done. The last argument is 0, so
            // reading it does not reset it.
            if (sqlite3_stmt_status (stmt, SQLITE_STMTSTATUS_SORT, 0) > 0)
                sorts.push_back (sqlite3_sql (stmt));

            return 0;
        }
    };

    for (const auto loggedIn : { true, false })
    {
        std::vector<std::string> sorted;
        // The trace belongs to one connection, so the handle is taken from the writer, which is
        // kept open after this access ends.
        auto* handle = service.withWriter ([] (LocalDataService::WriterAccess& w) { return w.database().getHandle(); });
        sqlite3_trace_v2 (handle, SQLITE_TRACE_PROFILE, &Sorts::onStatement, &sorted);
        service.fileTags().refreshTagCounts ({ sourceId }, loggedIn);
        // Taken off before sorted goes out of scope at the end of the pass, as SQLite would
        // otherwise keep a pointer to a list that no longer exists.
        sqlite3_trace_v2 (handle, 0, nullptr, nullptr);

        EXPECT_EQ (tags->getTagById (idOf ("Kick"))->getCount(), loggedIn ? 3 : 2);
        EXPECT_EQ (tags->getTagById (idOf ("Snare"))->getCount(), 1);
        // The message is built just when the check fails, so front is not called on an empty list.
        EXPECT_TRUE (sorted.empty()) << sorted.front();

        // Built in any order and then sorted by tag id, as the ids come from the dictionary. The
        // background count must give its pairs in that same order.
        std::vector<std::pair<int, int>> inOrder { { idOf ("Snare"), 1 }, { idOf ("Kick"), loggedIn ? 3 : 2 } };
        std::sort (inOrder.begin(), inOrder.end());
        EXPECT_EQ (service.fileTags().countTagsInBackground ({ sourceId }, loggedIn, StopToken()), inOrder) << "logged in " << loggedIn;
    }
}

} // namespace vexa

namespace vexa
{

// The count reads every tag row once on a thread of its own, and whatever it
// caches stays resident in that thread's heap arena after it is freed: over
// a library far bigger than its cache, SQLite's memory rises by much less
// than the default cache of 2 MB while it counts.
TEST_F (TagStorage, ABackgroundTagCountCachesFewPagesOfALargeLibrary)
{
    service.tags().loadTags();
    const auto sourceId = addSource ("one");
    const auto fileId = addFile (sourceId, ".", "a.wav", { "Kick" });
    const auto kick = idOf ("Kick");

    // 8,000 rows of 600-byte paths: about 5 MB of pages.
    const auto values = std::to_string (fileId) + " + i, " + std::to_string (kick) + ", printf('%.600c', 'x'), 'a.wav', "
                        + std::to_string (sourceId) + ", 0, 0, 0, -1";
    // Makes the numbers 1 to 8000 and adds one to the first file's id for each row, so every row
    // stands for a different file. With the file added above, that makes 8001 for Kick.
    exec ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8000) "
          "INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, length, loop, tag_hash, folder_id) SELECT "
          + values + " FROM n");

    const auto counts = service.fileTags().countTagsInBackground ({ sourceId }, true, StopToken());
    ASSERT_EQ (counts, (std::vector<std::pair<int, int>> { { kick, 8001 } }));

    // The count's own connection, opened as the count opens it: SQLite's
    // process-wide figure also holds what other threads' connections use.
    auto reader = openScanReader (databaseFile.getFullPathName().toStdString(), 1000);
    // Counts on a connection that the test holds, since the one used by countTagsInBackground
    // cannot be asked for its cache. Both ways must give the same result, or the measurement would
    // be of some other work.
    std::vector<std::pair<int, int>> read;
    FileTagStore::countTagsOn (reader, { sourceId }, true, read);
    EXPECT_EQ (read, *counts);

    // SQLite keeps pages cached after a statement ends, so the figure can be read now. The limit
    // is 409,600 bytes against about 5 MB of rows, which a count that cached all it read would go
    // far beyond.
    int cached = 0, highest = 0;
    ASSERT_EQ (sqlite3_db_status (reader.getHandle(), SQLITE_DBSTATUS_CACHE_USED, &cached, &highest, 0), SQLITE_OK);
    EXPECT_LT (cached, 400 * 1024) << "the count's connection cached " << cached << " bytes";
}

} // namespace vexa

namespace vexa
{

// A count nobody waits for any more stops part way through the tag rows, and
// a count stopped part way is no answer at all, never an empty or a partial
// one that would then be shown.
TEST_F (TagStorage, ABackgroundTagCountStoppedHalfWayEndsThereAndGivesNoAnswer)
{
    service.tags().loadTags();
    const auto sourceId = addSource ("one");
    const auto fileId = addFile (sourceId, ".", "a.wav", { "Kick" });
    // Fills the table with many tag rows and keeps a running total of how many have been read,
    // which lets another thread see how far the count has come.
    const test::CountedTagRows tagRows (databaseFile, sourceId, idOf ("Kick"), fileId);

    for (const auto loggedIn : { true, false })
    {
        // The total goes on growing over both passes, so each pass measures from its own start.
        const auto before = tagRows.read();
        const StopToken stop;
        // Waits until more than 1000 rows have been read before it stops the count. Stopping at
        // once would also pass if the count looked at the token just at the start.
        std::thread stopper ([&]
        {
            test::waitUntil ([&] { return tagRows.read() > before + 1000; });
            stop.stop();
        });

        const auto counts = service.fileTags().countTagsInBackground ({ sourceId }, loggedIn, stop);
        // Joined before the checks, as the thread uses variables of this pass by reference.
        stopper.join();

        // No value at all, which a caller can tell apart from an empty list, the answer for
        // sources without tags.
        EXPECT_FALSE (counts.has_value()) << "logged in " << loggedIn;
        EXPECT_LT (tagRows.read() - before, test::CountedTagRows::total) << "the count read every row; logged in " << loggedIn;
    }
}

} // namespace vexa

namespace vexa
{

// The start-up thread reads every file's tags and asks whether any file lacks
// its metadata through the writer, which lives on: the pages those reads
// cache sit in that thread's own heap arena, which the heap keeps resident
// once the thread is gone, so each read caches few pages and the writer's own
// cache setting comes back after it.
TEST_F (TagStorage, TheStartUpReadsThroughTheWriterCacheFewPagesAndLeaveItsCacheSettingAsItWas)
{
    service.tags().loadTags();
    const auto sourceId = addSource ("one");
    const auto firstId = addFile (sourceId, ".", "a.wav", { "Kick" });
    const auto id = std::to_string (firstId);
    // Copies the first file's row 40,000 times, each with its own number in the name. The copies
    // take all other columns from the original, so they differ in nothing else that the reads look
    // at.
    exec ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
          "INSERT INTO files (hash, path, status, timestamp, source_id, name, length, loop, folder_id, filesize, date_added) "
          "SELECT hash, path, status, timestamp, source_id, name || '-' || n.i || '-with-a-long-enough-name.wav', length, loop, "
          "folder_id, filesize, date_added FROM files, n WHERE files.id = " + id);
    // Gives each copy the tags of the first file. That file is left out, as it already has its
    // row.
    exec ("INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, length, loop, tag_hash, folder_id, filesize, date_added) "
          "SELECT f.id, t.tag_id, f.path, f.name, f.source_id, f.length, f.loop, t.tag_hash, f.folder_id, f.filesize, f.date_added "
          "FROM files f, (SELECT tag_id, tag_hash FROM file_tags WHERE file_id = " + id + ") t WHERE f.id != " + id);
    // Makes sure the database is far larger than the limit below; with a small one the cache check
    // would pass whatever the reads did.
    ASSERT_GT (std::stoll (value ("SELECT page_count * page_size FROM pragma_page_count, pragma_page_size")), 8000000);

    // Read before any of the measured reads, to compare with after each of them.
    const auto cacheSetting = value ("PRAGMA cache_size");
    const auto cachedAfter = [&] (const std::function<void()>& read)
    {
        // Empties the writer's cache first, so what is measured afterwards comes from the read and
        // not from filling the tables.
        exec ("PRAGMA shrink_memory");
        read();
        return service.withWriter ([&] (LocalDataService::WriterAccess& w)
        {
            int used = 0, highest = 0;
            sqlite3_db_status (w.database().getHandle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
            return used;
        });
    };

    // The map is cleared first so that it is built from the rows again. The metadata check has to
    // answer no, which it cannot do after the first few files, so both reads go through a lot of
    // rows.
    const std::pair<const char*, std::function<void()>> reads[] = {
        { "the file tag map", [&] { tags->clearFileTagMap(); service.fileTags().loadFileTagMap(); } },
        { "files missing metadata", [&] { EXPECT_FALSE (service.analysisResults().hasFilesMissingMetadata ([] { return false; })); } },
    };

    for (const auto& [name, read] : reads)
    {
        // The read happens inside cachedAfter, so the cache setting on the next line is looked at
        // once it is over.
        EXPECT_LT (cachedAfter (read), 400 * 1024) << name;
        EXPECT_EQ (value ("PRAGMA cache_size"), cacheSetting) << name;
    }

    // The copies took the ids that follow the first file's, so this is the last of the 40,000. Its
    // single tag shows that keeping the cache small did not cut the read short.
    EXPECT_EQ (tags->getFileTags (firstId + 40000).size(), 1u) << "the map was read whole";
}

// Checks that the map follows the row ids and not the tag ids, also when the rows of one file do
// not lie next to each other.
TEST_F (TagStorage, TheFileTagMapHoldsEachFilesTagsInTheOrderTheirRowsWereWritten)
{
    service.tags().loadTags();
    const auto source = addSource ("lib");

    // A file's rows written in turn, against the tags' own order; and the
    // same with a tag given to the first file after the others' rows.
    for (const bool givenLater : { false, true })
    {
        SCOPED_TRACE (givenLater ? "a tag given later" : "rows in file order");
        // Both tables are emptied so that the second pass starts from nothing. The tag rows go
        // first, since they refer to the files.
        exec ("DELETE FROM file_tags");
        exec ("DELETE FROM files");
        const auto first = addFile (source, ".", "a.wav", { "Snare", "Kick" });
        const auto second = addFile (source, ".", "b.wav", { "Kick" });
        const auto third = addFile (source, ".", "c.wav");
        if (givenLater)
            addRow (first, tags->getTagByHash (stringHash ("Bass")));

        // The rows were added behind the model's back, so the map is cleared and read again before
        // it is compared.
        tags->clearFileTagMap();
        service.fileTags().loadFileTagMap();

        // The expected list is read from the table in order of row id, which is the order of
        // writing, so the test needs no tag ids of its own.
        for (const auto file : { first, second, third })
        {
            std::vector<int> written;
            for (const auto& row : rows ("SELECT tag_id FROM file_tags WHERE file_id = " + std::to_string (file) + " ORDER BY id"))
                written.push_back (std::stoi (row));
            EXPECT_EQ (tags->getFileTags (file), written) << "file " << file;
        }
    }
}

} // namespace vexa
