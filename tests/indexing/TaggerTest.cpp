#include "indexing/Tagger.h"
#include "support/LibraryJobFixture.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    using Rows = std::vector<std::string>;

    struct TaggerTest : test::LibraryJobFixture
    {
        // A source registered in the database and in memory, as a scan makes it.
        std::shared_ptr<FileSource> makeSource (const juce::String& name, int fileCount)
        {
            const auto root = folder / name;
            root.createDirectory();
            const auto [id, rootFolderId] = service.sources().createSourceWithRoot (root, name, fileCount);
            FileSourceInfo info;
            info.fileCount = fileCount;
            info.status = SourceStatus::Tagging;
            return library->addSource (id, root, rootFolderId, name, info, false);
        }

        // A job that never runs its own thread: the tagger reads its exit request and hands it progress.
        struct IdleJob : ThreadWithModal
        {
            IdleJob() : ThreadWithModal ("idle", true, true, nullptr, 1000) {}
            void run() override {}
        };
    };
}

TEST_F (TaggerTest, AnEmptyRunStillCommitsSendsItsEventAndCompletesAnAgreeingSource)
{
    const auto source = makeSource ("Empty", 0);
    Tagger tagger (services);
    tagger.tagFiles (nullptr, source, {}, {}, 0.0, 1.0);

    EXPECT_TRUE (tagger.getResult().complete);
    EXPECT_EQ (tagger.getResult().source, source);
    EXPECT_EQ (rows ("SELECT status, tagged_count FROM filesources"), Rows { "1|0" });

    const auto sent = events.get();
    ASSERT_EQ (sent.size(), 1u);
    const auto event = juce::JSON::parse (sent[0].second);
    for (auto* field : { "librarySize", "successTaggedFilesCount", "failTaggedFilesCount", "tagsAdded" })
        EXPECT_EQ (event[field].toString(), "0") << field;

    // The savepoint is gone: another write commits on its own.
    service.sources().setSourceName (source->getId(), "Renamed");
    EXPECT_EQ (text ("SELECT name FROM filesources"), "Renamed");
}

TEST_F (TaggerTest, CountsReportsAndDuplicatesFollowWhatEachFileMatched)
{
    const auto source = makeSource ("Lib", 6);
    const auto storeOnly = wav ("Lib/qqa/Vexa.wav");          // a store tag only: untagged
    const auto kick = wav ("Lib/qqa/kick.wav");
    const auto both = wav ("Lib/qqb/kick snare.wav");
    const auto nothing = wav ("Lib/qqb/zzq.wav");

    Tagger tagger (services);
    tagger.tagFile (*source, kick);                                 // already stored: a duplicate
    tagger.tagFiles (nullptr, source, { folder / "Lib/qqa", folder / "Lib/qqb" }, { storeOnly, kick, both, nothing, nothing, both }, 0.0, 1.0);

    const auto& result = tagger.getResult();
    EXPECT_EQ (result.tagsPerFileHistogram, (std::map<int, int> { { 0, 3 }, { 1, 2 }, { 2, 2 } }));
    EXPECT_EQ (result.untaggedFiles, (juce::Array<juce::File> { storeOnly, nothing, nothing }));
    EXPECT_EQ (result.notAddedFiles, (juce::Array<juce::File> { kick, nothing, both }));
    EXPECT_TRUE (result.complete);

    // Every file passed counts as tagged; stored once each.
    EXPECT_EQ (source->getTaggedCount(), 6);
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 4);
    EXPECT_EQ (text ("SELECT group_concat(t.name, ',') FROM (SELECT t.name FROM file_tags ft JOIN tags t ON t.id = ft.tag_id "
                     "JOIN files f ON f.id = ft.file_id WHERE f.name = 'Vexa.wav' ORDER BY t.name) t"), "Untagged,Vexa");

    // Uses counted once per stored row, whatever was refused.
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Kick'"), 2);
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Snare'"), 1);
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Untagged'"), 2);
    EXPECT_EQ (rows ("SELECT path, child_count FROM folders WHERE path LIKE '%qq%' ORDER BY path"),
               (Rows { (folder / "Lib/qqa").getFullPathName().toStdString() + "|2", (folder / "Lib/qqb").getFullPathName().toStdString() + "|4" }));
}

TEST_F (TaggerTest, TheTaggedCountNeverPassesTheFileCount)
{
    const auto source = makeSource ("Few", 1);
    Tagger tagger (services);
    tagger.tagFiles (nullptr, source, {}, { wav ("Few/a kick.wav"), wav ("Few/b kick.wav"), wav ("Few/c kick.wav") }, 0.0, 1.0);

    EXPECT_EQ (source->getTaggedCount(), 1);
    EXPECT_EQ (text ("SELECT tagged_count FROM filesources"), "1");
}

TEST_F (TaggerTest, AnExitBeforeTheFirstFileCommitsOnlyTheFolderRows)
{
    const auto source = makeSource ("Stopped", 2);
    IdleJob job;
    job.signalThreadShouldExit();

    Tagger tagger (services);
    tagger.tagFiles (&job, source, { folder / "Stopped/Sub" }, { wav ("Stopped/Sub/kick.wav"), wav ("Stopped/snare.wav") }, 0.0, 1.0);

    EXPECT_FALSE (tagger.getResult().complete);
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 0);
    EXPECT_EQ (number ("SELECT count(*) FROM folders WHERE path = '" + (folder / "Stopped/Sub").getFullPathName().toStdString() + "'"), 1);
    EXPECT_EQ (rows ("SELECT status, tagged_count FROM filesources"), Rows { "4|0" });
    EXPECT_TRUE (events.get().empty());
}

TEST_F (TaggerTest, AFailedRunIsRolledBackWhole)
{
    const auto source = makeSource ("Broken", 1);
    // A folder outside the source has no parent row to hang from: adding it throws.
    Tagger tagger (services);
    tagger.tagFiles (nullptr, source, { juce::File ("/") }, { wav ("Broken/kick.wav") }, 0.0, 1.0);

    EXPECT_EQ (tagger.getResult().source, source);
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 0);
    EXPECT_EQ (rows ("SELECT status, tagged_count FROM filesources"), Rows { "4|0" });
    service.sources().setSourceName (source->getId(), "After");
    EXPECT_EQ (text ("SELECT name FROM filesources"), "After");
}

TEST_F (TaggerTest, ANewFileOfAWatchedFolderGetsTheFolderRowsItNeeds)
{
    const auto source = makeSource ("Watched", 0);
    Tagger tagger (services);

    EXPECT_TRUE (tagger.addNewFile (wav ("Watched/kick.wav")));
    EXPECT_EQ (number ("SELECT count(*) FROM folders"), 1);
    EXPECT_EQ (number ("SELECT child_count FROM folders"), 1);
    EXPECT_EQ (text ("SELECT file_count FROM filesources"), "1");

    // Stored already: refused, and nothing is counted twice.
    source->setFileCount (1);
    EXPECT_FALSE (tagger.addNewFile (folder / "Watched/kick.wav"));
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 1);
    EXPECT_EQ (number ("SELECT child_count FROM folders"), 1);
    EXPECT_EQ (text ("SELECT file_count FROM filesources"), "1");
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Kick'"), 1);

    // Beside the root, in the folder that holds it: no source covers it, and
    // no folder rows are made on the way up.
    EXPECT_FALSE (tagger.addNewFile (wav ("beside.wav")));
    EXPECT_EQ (number ("SELECT count(*) FROM folders"), 1);
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 1);

    EXPECT_TRUE (tagger.addNewFile (wav ("Watched/Deep/Er/snare.wav")));
    EXPECT_EQ (rows ("SELECT substr(path, " + std::to_string (source->getRoot().getFullPathName().length() + 2) + "), child_count FROM folders "
                     "WHERE parent_id != 0 ORDER BY path"),
               (Rows { "Deep|0", "Deep/Er|1" }));
    EXPECT_EQ (number ("SELECT count(*) FROM files f JOIN folders d ON d.id = f.folder_id WHERE f.name = 'snare.wav' AND d.path LIKE '%Er'"), 1);
    EXPECT_EQ (number ("SELECT use_count FROM tags WHERE name = 'Snare'"), 1);

    EXPECT_THROW (tagger.addNewFile (wav ("Elsewhere/kick.wav")), std::runtime_error);
    EXPECT_EQ (number ("SELECT count(*) FROM files"), 2);
}

} // namespace vexa
