// Longer than most: every case compares the index's answer with the SQL one
// over one shared generated library, and splitting it would repeat that fixture.
#include "database/DatabaseIntegrityCheck.h"
#include "database/IndexRefreshReads.h"
#include "database/LocalDataService.h"
#include "database/SearchIndexImage.h"
#include "database/SearchRunner.h"
#include "database/SearchSql.h"
#include "state/AnalysisResult.h"
#include "state/AudioLibraryItem.h"
#include "state/FavouritesModel.h"
#include "state/LibraryState.h"
#include "state/SampleListModel.h"
#include "state/TagNode.h"
#include "state/TagsModel.h"
#include "support/CommitSeed.h"
#include "support/DatabaseTestHelpers.h"
#include "support/GeneratedLibrary.h"
#include "support/TestHelpers.h"
#include "platform/MainLog.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vexa
{
namespace
{
    constexpr int librarySize = 5000;   // above the size a result is sorted whole, so the column orders answer too
    const juce::String selectionTable { "temp_00112233445566778899aabbccddeeff" };

    std::shared_ptr<TagNode> key (int number)
    {
        auto node = std::make_shared<TagNode> ("k" + juce::String (number), -1, nullptr, TagNode::keyTag);
        node->setKey (number);
        return node;
    }

    std::shared_ptr<TagNode> word (const juce::String& text)
    {
        return std::make_shared<TagNode> (text, -1, nullptr, TagNode::textTag);
    }

    // One keystroke as the sample table sees it.
    struct Answer
    {
        struct Row
        {
            int id;
            juce::String name;
            std::vector<int> tags;
            double tempo;
            int key, length, status;
            bool loop;
            juce::int64 size, date;
            uint64_t hash;
            double gain, peak;
            juce::String file, downloadUrl, previewUrl;
            int useFilters, lowPassSlope, highPassSlope;
            double lowPassCutoff, lowPassResonance, highPassCutoff, highPassResonance, fadeIn, fadeOut;

            auto values() const
            {
                return std::tie (id, name, tags, tempo, key, length, status, loop, size, date, hash, gain, peak, file,
                                 downloadUrl, previewUrl, useFilters, lowPassSlope, highPassSlope, lowPassCutoff,
                                 lowPassResonance, highPassCutoff, highPassResonance, fadeIn, fadeOut);
            }

            bool operator== (const Row& o) const { return values() == o.values(); }
        };

        int total = -1;
        std::vector<Row> rows;
        std::optional<std::set<int>> tags, keys;

        std::vector<int> ids() const
        {
            std::vector<int> result;
            for (const auto& r : rows)
                result.push_back (r.id);
            return result;
        }
    };

    // The same searches run twice on real database files: once by SQL alone,
    // once with the shared index, each on its own read-only connection.
    struct SearchIndexTest : ::testing::Test
    {
        juce::SharedResourcePointer<MainLog> mainLog;
        juce::SharedResourcePointer<LocalDataService> dataService;
        juce::SharedResourcePointer<LibraryState> libraryState;
        juce::SharedResourcePointer<TagsModel> tagsModel;
        juce::SharedResourcePointer<FavouritesModel> favourites;
        test::TempFolder folder;
        juce::File databaseFile = folder / "vexa.db3";
        test::GeneratedLibrary library { folder.get(), librarySize };
        std::map<int, TagNode::Ptr> tags;

        SampleListModel sqlList { *mainLog, *libraryState, *favourites }, indexList { *mainLog, *libraryState, *favourites };
        SearchRunner sql { sqlList, *tagsModel, *favourites, *libraryState, *mainLog };
        SearchRunner indexed { indexList, *tagsModel, *favourites, *libraryState, *mainLog };

        void SetUp() override
        {
            ASSERT_TRUE (dataService->open (databaseFile, true));
            {
                auto db = test::openDirectly (databaseFile);
                library.writeTo (db);

                // Rows with what the page shows beyond the filters: sample
                // settings of their own (shared and one-off), no peak, hashes
                // that aren't plain numbers, and names whose case differs
                // only in letters.
                db.exec ("UPDATE sample_meta SET use_filters = 1, lowpass_cutoff = 90.5, lowpass_slope = 1, fade_in = 12 WHERE id % 13 = 1");
                db.exec ("UPDATE sample_meta SET highpass_cutoff = id * 0.25, highpass_resonance = 2, fade_out = id, "
                         "gain = 1.0 / id WHERE id % 37 = 4");
                db.exec ("UPDATE sample_meta SET peak_level = NULL WHERE id % 53 = 2");
                db.exec ("UPDATE files SET hash = '00' || id WHERE id % 47 = 3");
                db.exec ("UPDATE files SET hash = id || 'abc' WHERE id % 59 = 5");
                db.exec ("UPDATE file_tags SET file_name = upper(file_name) WHERE file_id % 61 = 6");
                db.exec ("UPDATE file_tags SET file_path = 'Elsewhere/Deeper' WHERE file_id % 67 = 7");
            }
            dataService->sources().getAllFileSources();
            libraryState->setTotalFileCount (librarySize);

            tagsModel->createTag (0, "Untagged", -1, 0, TagNode::standardTag, 0);
            for (int id = test::GeneratedLibrary::firstTagId; id < test::GeneratedLibrary::firstTagId + test::GeneratedLibrary::numTags; ++id)
                tags[id] = tagsModel->createTag (id, "Tag " + juce::String (id), -1, library.countWithTag (id), TagNode::standardTag, id);

            for (const auto& f : library.files)
                if (f.favourite)
                    favourites->add (f.id, false);

            sql.open (databaseFile);
            indexed.open (databaseFile);
            indexed.setIndex (&dataService->getSearchIndex());
            ASSERT_TRUE (indexCatchesUp());
        }

        void TearDown() override
        {
            dataService->close();
        }

        // Until the index has loaded (again), whole or its first stage only,
        // and vouches for being current.
        bool indexCatchesUp (bool whole = true)
        {
            auto probe = test::openDirectly (databaseFile, SQLite::OPEN_READONLY);
            return test::waitUntil ([&]
            {
                probe.exec ("BEGIN");
                const bool ready = dataService->getSearchIndex().catchUp (probe) != nullptr;
                probe.exec ("COMMIT");
                return ready && (! whole || dataService->getSearchIndex().isTakenIn());
            }, 20000);
        }

        // Loaded again from the database, as at a first start, its loader held
        // between the two stages until released: true once the first stage answers.
        bool reloadHeldBetweenStages (const std::atomic<bool>& released)
        {
            auto& index = dataService->getSearchIndex();
            auto between = std::make_shared<std::atomic<bool>> (false);
            index.setBetweenStages ([between, &released]
            {
                *between = true;
                while (! released)
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
            });

            index.stop();
            index.start (databaseFile);
            return test::waitUntil ([&between] { return between->load(); }, 20000) && indexCatchesUp (false);
        }

        static Answer::Row rowOf (const AudioLibraryItem& item)
        {
            Answer::Row r { item.getListId(), item.getName(), {}, item.getTempo(), item.getKey(), item.getLength(),
                            (int) item.getDownloadStatus(), item.isLoop(), item.getFileSize(), item.getDateAdded(),
                            item.getHash(), item.getGain(), item.getPeakLevel(), item.getFile().getFullPathName(),
                            item.getDownloadUrl(), item.getPreviewUrl(), item.getUseFilters(), item.getLowPassSlope(),
                            item.getHighPassSlope(), item.getLowPassCutoff(), item.getLowPassResonance(),
                            item.getHighPassCutoff(), item.getHighPassResonance(), item.getFadeIn(), item.getFadeOut() };
            for (const auto& tag : item.getTags())
                r.tags.push_back (tag->getId());
            return r;
        }

        static Answer keystroke (SearchRunner& runner, SampleListModel& list, const SearchQuery& query)
        {
            const SearchRunner::SearchScope scope (runner);
            Answer answer;

            if (! runner.runQuery (query))
                return answer;

            answer.total = list.getTotalSize();
            const int windowStart = list.getWindowRange().first;
            for (int row = 0; row < query.limit; ++row)
            {
                const auto item = list.getItem (windowStart + row);
                if (item == nullptr || item->getListId() < 0)
                    break;

                answer.rows.push_back (rowOf (*item));
            }

            answer.tags = runner.fetchAvailableTags (query);
            auto keysQuery = query;
            answer.keys = runner.fetchAvailableKeys (keysQuery);
            return answer;
        }

        // Both paths; the index must really have answered.
        void expectSameAnswer (const SearchQuery& query, const juce::String& label)
        {
            const auto bySql = keystroke (sql, sqlList, query);
            const auto byIndex = keystroke (indexed, indexList, query);

            ASSERT_TRUE (indexed.lastAnsweredByIndex()) << label;
            ASSERT_FALSE (sql.lastAnsweredByIndex()) << label;
            EXPECT_EQ (byIndex.total, bySql.total) << label;
            EXPECT_EQ (byIndex.ids(), bySql.ids()) << label;
            EXPECT_TRUE (byIndex.rows == bySql.rows) << label;
            EXPECT_EQ (byIndex.tags, bySql.tags) << label;
            EXPECT_EQ (byIndex.keys, bySql.keys) << label;
        }

        // A window load of the search, as the table scrolls to the offset.
        void expectSameWindow (const SearchQuery& search, int offset, const juce::String& label)
        {
            auto window = search;
            window.skipCount = true;
            window.offset = offset;
            sqlList.setWindow (offset, window.limit);
            indexList.setWindow (offset, window.limit);
            expectSameAnswer (window, label);
        }

        std::set<int> everyThird() const
        {
            std::set<int> ids;
            for (int id = 1; id <= librarySize; id += 3)
                ids.insert (id);
            return ids;
        }

        // Names changed in place and files gone, spread over the library, so
        // a scan's parts meet slots that moved or died.
        void renameAndDeleteSome()
        {
            for (int n = 0; n < 12; ++n)
            {
                const auto& f = library.files[(size_t) (n * 389 + 11)];
                const auto old = juce::File (library.sources[(size_t) f.sourceId - 1].path + juce::File::getSeparatorString()
                                             + f.folder + juce::File::getSeparatorString() + f.name);
                dataService->folders().renameFile (old.getSiblingFile (juce::String (n) + " Kiki ki.wav"), old);
                if (n % 3 == 1)
                    dataService->files().deleteFileById (f.id);
            }
            for (int id : { 1, 3, 1000, librarySize })
                dataService->files().deleteFileById (id);
        }
    };

    // A loader held between its stages goes on however the test ends, and
    // the next load is not held.
    struct ReleasedAtTheEnd
    {
        SearchIndex& index;
        std::atomic<bool>& released;
        ~ReleasedAtTheEnd()
        {
            released = true;
            index.setBetweenStages ({});
        }
    };

    struct Case
    {
        const char* name;
        std::function<void (SearchQuery&, SearchIndexTest&)> set;
    };

    const std::vector<Case>& cases()
    {
        static const std::vector<Case> all {
            { "everything", [] (SearchQuery&, SearchIndexTest&) {} },
            { "text", [] (SearchQuery& q, SearchIndexTest&) { q.text = "kick"; } },
            { "one character", [] (SearchQuery& q, SearchIndexTest&) { q.text = "k"; } },
            { "two characters", [] (SearchQuery& q, SearchIndexTest&) { q.text = "Ki"; } },
            { "underscore typed", [] (SearchQuery& q, SearchIndexTest&) { q.text = "s_L"; } },
            { "a lone underscore", [] (SearchQuery& q, SearchIndexTest&) { q.text = "_"; } },
            { "percent sign", [] (SearchQuery& q, SearchIndexTest&) { q.text = "50%"; } },
            { "number then percent", [] (SearchQuery& q, SearchIndexTest&) { q.text = "1%"; } },
            { "non-ASCII text", [] (SearchQuery& q, SearchIndexTest&) { q.text = juce::String (juce::CharPointer_UTF8 ("GR\xc3\xbc")); } },
            { "a rare text", [] (SearchQuery& q, SearchIndexTest&) { q.text = "Kick 17.a"; } },
            { "a text no name holds", [] (SearchQuery& q, SearchIndexTest&) { q.text = "zqx"; } },
            { "a text running across two names", [] (SearchQuery& q, SearchIndexTest&) { q.text = "wavkick"; } },
            { "non-ASCII runs", [] (SearchQuery& q, SearchIndexTest&) { q.text = juce::String (juce::CharPointer_UTF8 ("\xc3\xbc\xc3\x9f")); } },
            { "three-byte text", [] (SearchQuery& q, SearchIndexTest&) { q.text = "PAD"; } },
            { "typed words", [] (SearchQuery& q, SearchIndexTest&) { q.textTags = { word ("kick"), word ("wav") }; q.text = "kick"; } },
            { "typed rare words", [] (SearchQuery& q, SearchIndexTest&) { q.textTags = { word ("Bass_l"), word ("e 3") }; q.text = "e 3"; } },
            { "any tag, rare text", [] (SearchQuery& q, SearchIndexTest& t) { q.tags = { t.tags[3], t.tags[7] }; q.text = "hat 2"; } },
            { "typed word and other text", [] (SearchQuery& q, SearchIndexTest&) { q.textTags = { word ("Hat") }; q.text = "hat"; } },
            { "any tag", [] (SearchQuery& q, SearchIndexTest& t) { q.tags = { t.tags[3], t.tags[7] }; } },
            { "untagged", [] (SearchQuery& q, SearchIndexTest& t) { q.tags = { t.tagsModel->getTagById (0) }; } },
            { "all of three tags", [] (SearchQuery& q, SearchIndexTest& t) { q.tags = { t.tags[2], t.tags[3], t.tags[4] }; q.matchAllTags = true; } },
            { "all of one tag listed twice", [] (SearchQuery& q, SearchIndexTest& t) { q.tags = { t.tags[5], t.tags[5] }; q.matchAllTags = true; } },
            { "keys", [] (SearchQuery& q, SearchIndexTest&) { q.keyTags = { key (5), key (10), key (0) }; } },
            { "loops", [] (SearchQuery& q, SearchIndexTest&) { q.loopMode = SearchQuery::loopsOnly; } },
            { "one-shots", [] (SearchQuery& q, SearchIndexTest&) { q.loopMode = SearchQuery::oneShotsOnly; } },
            { "favourites", [] (SearchQuery& q, SearchIndexTest&) { q.favouritesOnly = true; } },
            { "hide duplicates", [] (SearchQuery& q, SearchIndexTest&) { q.hideDuplicates = true; } },
            { "hide duplicates, all of two tags", [] (SearchQuery& q, SearchIndexTest& t) { q.hideDuplicates = true; q.matchAllTags = true; q.tags = { t.tags[2], t.tags[6] }; } },
            { "hide duplicates, text", [] (SearchQuery& q, SearchIndexTest&) { q.hideDuplicates = true; q.text = "a"; } },
            { "folder", [] (SearchQuery& q, SearchIndexTest&) { q.locationFiltered = true; q.sourceIds = { 1 }; q.folderIds = "2,3"; } },
            { "store pack", [] (SearchQuery& q, SearchIndexTest&) { q.locationFiltered = true; q.packFiltered = true; q.sourceIds = { 3 }; } },
            { "logged out", [] (SearchQuery& q, SearchIndexTest&) { q.notLoggedIn = true; q.notDownloadedOnly = true; } },
            { "not downloaded", [] (SearchQuery& q, SearchIndexTest&) { q.notDownloadedOnly = true; } },
            { "logged out only", [] (SearchQuery& q, SearchIndexTest&) { q.notLoggedIn = true; } },
            { "all of three tags, logged out", [] (SearchQuery& q, SearchIndexTest& t) { q.tags = { t.tags[2], t.tags[3], t.tags[4] }; q.matchAllTags = true; q.notLoggedIn = true; } },
            { "selected only", [] (SearchQuery& q, SearchIndexTest&) { q.multiSelectionOnly = true; q.selectedIds = { 3, 4, 5, 40, 41, 999, 2000 }; } },
            { "selected only, in the table", [] (SearchQuery& q, SearchIndexTest& t)
              {
                  q.multiSelectionOnly = true;
                  q.tempTableName = selectionTable;
                  ASSERT_TRUE (t.dataService->selectionTables().writeIds (selectionTable, FileIdSet (t.everyThird())));
              } },
            { "everything together", [] (SearchQuery& q, SearchIndexTest& t)
              {
                  q.text = "a"; q.tags = { t.tags[2], t.tags[3] }; q.keyTags = { key (5), key (15), key (25) };
                  q.loopMode = SearchQuery::oneShotsOnly; q.locationFiltered = true; q.sourceIds = { 1, 2 }; q.notLoggedIn = true;
              } },
        };
        return all;
    }

    const int sortColumns[] = { SearchQuery::sortByName, SearchQuery::sortByKey, SearchQuery::sortByTypeAndTempo,
                                SearchQuery::sortByLength, SearchQuery::sortByFileSize, SearchQuery::sortByDateAdded, 0 };

    // Every case in every order, a page from the 100th file on.
    void forEveryCaseAndOrder (SearchIndexTest& test, const std::function<void (const SearchQuery&, const juce::String&)>& visit)
    {
        for (const auto& c : cases())
            for (const auto column : sortColumns)
            {
                SearchQuery query;
                c.set (query, test);
                query.sortColumn = column;
                query.offset = 100;
                query.limit = 300;
                visit (query, juce::String (c.name) + ", column " + juce::String (column));
            }
    }
}

TEST_F (SearchIndexTest, EveryCaseGivesWhatTheSqlGivesPageByPage)
{
    for (const auto& c : cases())
    {
        for (const auto& [offset, limit] : { std::pair<int, int> { 0, 1000 }, { 1000, 1000 }, { 194, 97 } })
        {
            SearchQuery query;
            c.set (query, *this);
            query.offset = offset;
            query.limit = limit;
            expectSameAnswer (query, juce::String (c.name) + " from " + juce::String (offset));
        }
    }
}

TEST_F (SearchIndexTest, EverySortOrderInBothDirectionsGivesWhatTheSqlGives)
{
    for (const auto column : sortColumns)
        for (const bool ascending : { true, false })
            for (const auto* name : { "everything", "text", "any tag", "hide duplicates", "logged out only", "keys", "selected only, in the table" })
                for (const auto& [offset, limit] : { std::pair<int, int> { 0, 1000 }, { 1500, 1000 }, { 291, 97 } })
                {
                    const auto& c = *std::find_if (cases().begin(), cases().end(), [&] (const Case& k) { return juce::String (k.name) == name; });
                    SearchQuery query;
                    c.set (query, *this);
                    query.sortColumn = column;
                    query.ascending = ascending;
                    query.offset = offset;
                    query.limit = limit;
                    expectSameAnswer (query, juce::String (name) + ", column " + juce::String (column) + (ascending ? " up" : " down")
                                                 + " from " + juce::String (offset));
                }
}

// The orders the index builds at its load compare whole words of a name at
// a time: names alike for 8, 16 or more bytes, equal names, names that begin
// others, bytes above 127, and values equal but for their sign or form.
TEST_F (SearchIndexTest, OrdersLoadedFromNamesAlikeForManyBytesAndTiedValuesGiveWhatTheSqlGives)
{
    {
        auto other = test::openDirectly (databaseFile);
        other.exec ("UPDATE file_tags SET file_name = CASE file_id % 9 "
                    "WHEN 0 THEN 'Long shared prefix of names ' || (file_id % 7) "
                    "WHEN 1 THEN 'Long shared prefix of names ' || (file_id % 7) || ' and more ' || (file_id % 5) "
                    "WHEN 2 THEN 'abcdefgh' WHEN 3 THEN 'abcdefgh' || (file_id % 4) "
                    "WHEN 4 THEN 'abcdefgh12345678' || CAST (X'C3BC' AS TEXT) || (file_id % 3) "
                    "WHEN 5 THEN 'abcdefgh12345678' "
                    "WHEN 6 THEN CAST (X'C3A46263646566676869' AS TEXT) || (file_id % 2) ELSE file_name END");
        other.exec ("UPDATE file_tags SET length = CASE file_id % 4 WHEN 0 THEN -0.0 WHEN 1 THEN 0 WHEN 2 THEN 0.0 ELSE length END, "
                    "filesize = CASE file_id % 5 WHEN 0 THEN NULL WHEN 1 THEN 0 WHEN 2 THEN -0.0 ELSE filesize END "
                    "WHERE file_id % 3 = 0");
        other.exec ("UPDATE sample_meta SET tempo = CASE id % 3 WHEN 0 THEN -0.0 WHEN 1 THEN 0 ELSE tempo END WHERE id % 4 = 1");
    }

    // The change from elsewhere has the index loaded afresh, its orders built anew.
    ASSERT_TRUE (indexCatchesUp());

    for (const auto column : sortColumns)
        for (const bool ascending : { true, false })
            for (const auto& [offset, limit] : { std::pair<int, int> { 0, 1000 }, { 1500, 1000 }, { 3900, 1000 } })
            {
                SearchQuery query;
                query.sortColumn = column;
                query.ascending = ascending;
                query.offset = offset;
                query.limit = limit;
                expectSameAnswer (query, "column " + juce::String (column) + (ascending ? " up" : " down") + " from " + juce::String (offset));
            }
}

TEST_F (SearchIndexTest, ASearchAnnouncesNoFavouriteChangesAndItsItemsShowTheFavourites)
{
    struct Recorder : FavouritesListener
    {
        void favouriteChanged (int fileId) override { ids.push_back (fileId); }
        std::vector<int> ids;
    } recorder;
    favourites->addListener (&recorder);

    for (auto* runner : { &sql, &indexed })
    {
        auto& list = runner == &sql ? sqlList : indexList;
        const auto answer = keystroke (*runner, list, SearchQuery());
        ASSERT_FALSE (answer.rows.empty());

        for (int row = 0; row < (int) answer.rows.size(); ++row)
            EXPECT_EQ (list.getItem (list.getWindowRange().first + row)->isFavourite(), library.files[(size_t) answer.rows[(size_t) row].id - 1].favourite);
    }

    ASSERT_TRUE (test::flushMessages());
    favourites->removeListener (&recorder);
    EXPECT_TRUE (recorder.ids.empty()) << recorder.ids.size() << " notices";
}

TEST_F (SearchIndexTest, TypedPercentAndUnderscoreMatchOnlyThemselvesOnBothPaths)
{
    // "Bass_Line" and "Perc 50%" names exist; look-alikes don't match.
    const std::pair<const char*, bool> texts[] = { { "bass_line", true }, { "BASS_LINE 1", true }, { "50%", true },
                                                   { "bass line", false }, { "s_ne", false }, { "5_%", false },
                                                   { "100%", false }, { "_1", false }, { "%", true } };

    for (const auto& [text, found] : texts)
    {
        SearchQuery query;
        query.text = text;

        for (auto* runner : { &sql, &indexed })
        {
            auto& list = runner == &sql ? sqlList : indexList;
            const auto answer = keystroke (*runner, list, query);
            EXPECT_EQ (answer.total > 0, found) << text;

            for (const auto& row : answer.rows)
                EXPECT_TRUE (row.name.toLowerCase().contains (juce::String (text).toLowerCase())) << text << ": " << row.name;
        }

        expectSameAnswer (query, text);
    }
}

TEST_F (SearchIndexTest, TheWritersChangesAreSearchedAtOnce)
{
    SearchQuery byTempo;
    byTempo.sortColumn = SearchQuery::sortByTypeAndTempo;
    expectSameAnswer (byTempo, "before");

    // Sample settings, loop flags, tags added and removed, a deleted file,
    // an analysis result, a rename: each through the writer, each searched next.
    const std::vector<std::pair<const char*, std::function<void()>>> writes {
        { "tempo", [&]
          { dataService->sampleSettings().setTempo (7, 500.0); } },
        { "key", [&]
          { dataService->sampleSettings().setKey (8, 11); } },
        { "loop", [&]
          { dataService->sampleSettings().setLoopForFiles ({ 9, 10, 11 }, true); } },
        { "tag added", [&]
          { dataService->tags().saveTag (*tags[9]); dataService->fileTags().addTagToFiles ({ 12, 13, 14 }, 9); } },
        { "tag removed", [&]
          { dataService->fileTags().removeTagFromFiles ({ 12 }, tags[9]); } },
        { "file deleted", [&]
          { dataService->files().deleteFileById (15); } },
        { "analysis", [&]
          { AnalysisResult r; r.fileId = 18; r.length = 1234.5; r.loop = true; r.tempo = 99.0; r.key = 3;
                            r.hash = 777; r.fileSize = 5; r.dateAdded = 6; r.peakLevel = 0.5; r.sourceId = library.files[17].sourceId;
                            dataService->analysisResults().writeAnalysisResult (r); } },
        { "renamed", [&]
          { const auto& f = library.files[19];
                           const auto old = library.sources[(size_t) f.sourceId - 1].path + juce::File::getSeparatorString() + f.folder
                                          + juce::File::getSeparatorString() + f.name;
                           dataService->folders().renameFile (juce::File (old).getSiblingFile ("Zzzz renamed.wav"), juce::File (old)); } },
    };

    for (const auto& [name, write] : writes)
    {
        write();

        SearchQuery byLength;
        byLength.sortColumn = SearchQuery::sortByLength;
        byLength.ascending = false;

        // The renamed file's old and new names: its runs change with it.
        SearchQuery oldName, newName;
        oldName.text = library.files[19].name.dropLastCharacters (2);
        newName.text = "zzz ren";

        for (const auto& query : { byTempo, byLength, SearchQuery(), [&] { SearchQuery q; q.tags = { tags[9] }; q.text = "z"; return q; }(),
                                   oldName, newName })
            expectSameAnswer (query, juce::String ("after ") + name);
    }

    SearchQuery renamed;
    renamed.text = "zzzz renamed";
    const auto answer = keystroke (indexed, indexList, renamed);
    EXPECT_TRUE (indexed.lastAnsweredByIndex());
    // Every file the rename reached (names repeat within a folder).
    EXPECT_GE (answer.total, 1);
}

// Short texts are found by reading every name in the order they were stored:
// renamed files' names go to the end and their old copies stay behind,
// emptied, and deleted files' names stay until the index loads again. Texts
// found many times in a name, in neighbouring names and far apart.
TEST_F (SearchIndexTest, ShortTextsGiveWhatTheSqlGivesAfterRenamesAndDeletions)
{
    const char* const newNames[] = { "Kiki ki ki.wav", "KI.wav", "k.wav", "\xc3\xbc\xc3\xbc Ki.wav", "50% ki_k.wav", "a.wav" };
    for (int n = 0; n < 24; ++n)
    {
        const auto& f = library.files[(size_t) (n * 197 + 3)];
        const auto old = juce::File (library.sources[(size_t) f.sourceId - 1].path + juce::File::getSeparatorString() + f.folder
                                     + juce::File::getSeparatorString() + f.name);
        const auto renamed = juce::String (juce::CharPointer_UTF8 (newNames[n % (int) std::size (newNames)]));
        dataService->folders().renameFile (old.getSiblingFile (juce::String (n) + " " + renamed), old);
        if (n % 5 == 2)
            dataService->files().deleteFileById (f.id);
    }
    for (int id : { 1, 2, 999, 2500, librarySize })
        dataService->files().deleteFileById (id);

    const char* const texts[] = { "k", "K", "ki", "iK", "i ", "a", "_", "%", "\xc3\xbc", "\xc3\xbc\xc3\xbc", "", "zq", "v" };
    for (const auto* text : texts)
        for (const bool hide : { false, true })
        {
            SearchQuery query;
            query.text = juce::String (juce::CharPointer_UTF8 (text));
            query.hideDuplicates = hide;
            query.limit = 5000;
            expectSameAnswer (query, juce::String ("text ") + text + (hide ? ", duplicates hidden" : ""));
        }
}

// A large library's names are scanned in parts side by side. Cut into parts
// of every size from one name up, each cut falling beside renamed names'
// emptied copies and deleted files' names, the short texts still find each
// name once, in the order the whole scan gives.
TEST_F (SearchIndexTest, ShortTextsScannedInPartsGiveWhatTheSqlGives)
{
    renameAndDeleteSome();

    auto& index = dataService->getSearchIndex();
    for (const size_t namesPerPart : { (size_t) 1, (size_t) 2, (size_t) 7, (size_t) 333, (size_t) librarySize - 1 })
    {
        index.setNamesPerScanPart (namesPerPart);
        for (const auto* text : { "ki", "i ", "a", "zq", "_k" })
            for (const bool hide : { false, true })
            {
                SearchQuery query;
                query.text = text;
                query.hideDuplicates = hide;
                query.limit = 5000;
                expectSameAnswer (query, juce::String ("text ") + text + " in parts of " + juce::String ((int) namesPerPart)
                                             + (hide ? ", duplicates hidden" : ""));
            }
    }
    index.setNamesPerScanPart (SearchIndexData::defaultNamesPerScanPart);
}

// Texts long enough for the runs filter are checked name by name in parts
// too, with the other columns and every word in the same pass.
TEST_F (SearchIndexTest, LongerTextsScannedInPartsGiveWhatTheSqlGives)
{
    renameAndDeleteSome();

    struct Case
    {
        const char* name;
        std::function<void (SearchQuery&)> set;
    };
    const std::vector<Case> cases {
        { "kick", [] (SearchQuery& q) { q.text = "kick"; } },
        { "kiki ki", [] (SearchQuery& q) { q.text = "kiki ki"; } },
        { "snare 3", [] (SearchQuery& q) { q.text = "snare 3"; } },
        { ".wav", [] (SearchQuery& q) { q.text = ".wav"; } },
        { "grüß", [] (SearchQuery& q) { q.text = juce::String (juce::CharPointer_UTF8 ("gr\xc3\xbc\xc3\x9f")); } },
        { "qxqx, in no name", [] (SearchQuery& q) { q.text = "qxqx"; } },
        { "two words", [] (SearchQuery& q) { q.textTags = { word ("kick"), word ("wav") }; q.text = "kick"; } },
        { "one-shots of a source", [] (SearchQuery& q)
          { q.text = "snare"; q.loopMode = SearchQuery::oneShotsOnly; q.locationFiltered = true; q.sourceIds = { 1 }; } },
    };

    auto& index = dataService->getSearchIndex();
    for (const size_t namesPerPart : { (size_t) 1, (size_t) 2, (size_t) 7, (size_t) 333, (size_t) librarySize - 1 })
    {
        index.setNamesPerScanPart (namesPerPart);
        for (const auto& c : cases)
            for (const bool hide : { false, true })
            {
                SearchQuery query;
                c.set (query);
                query.hideDuplicates = hide;
                query.limit = 5000;
                expectSameAnswer (query, juce::String (c.name) + " in parts of " + juce::String ((int) namesPerPart)
                                             + (hide ? ", duplicates hidden" : ""));
            }
    }
    index.setNamesPerScanPart (SearchIndexData::defaultNamesPerScanPart);
}

// Typing as a user types: letters of a name added and taken back, typed
// words, filters set and cleared, and the writer's changes between keys
// (renames into and out of the text, deletions, tags, keys). A search that
// narrows or repeats one before looks only at that one's files, and gives
// what the SQL gives all the same.
TEST_F (SearchIndexTest, TypedSequencesWithChangesBetweenKeysGiveWhatTheSqlGives)
{
    std::vector<juce::int64> seeds { 7, test::commitSeed ("typed searches") };
    std::set<size_t> renamed;

    for (const auto seed : seeds)
    {
        juce::Random random (seed);
        SearchQuery query;
        query.limit = 400;
        juce::String typing;   // the name being typed from, and how far
        int typedFrom = 0, narrowed = 0;
        const int steps = 160;

        auto fileToChange = [&]
        {
            for (;;)
            {
                const auto i = (size_t) random.nextInt (librarySize - 10) + 5;
                if (renamed.insert (i).second)
                    return i;
            }
        };
        auto rename = [&] (size_t i, const juce::String& newName)
        {
            const auto& f = library.files[i];
            const auto old = juce::File (library.sources[(size_t) f.sourceId - 1].path + juce::File::getSeparatorString()
                                         + f.folder + juce::File::getSeparatorString() + f.name);
            dataService->folders().renameFile (old.getSiblingFile (newName), old);
        };

        for (int step = 0; step < steps; ++step)
        {
            const auto roll = random.nextInt (100);
            juce::String did;

            if (roll < 40 || query.text.isEmpty())
            {
                if (typing.isEmpty() || typedFrom + query.text.length() >= typing.length())
                {
                    typing = library.files[(size_t) random.nextInt (librarySize)].name;
                    typedFrom = random.nextInt (juce::jmax (1, typing.length() - 3));
                    query.text = {};
                }
                query.text += typing.substring (typedFrom + query.text.length(), typedFrom + query.text.length() + 1);
                did = "typed";
            }
            else if (roll < 55)
            {
                query.text = query.text.dropLastCharacters (1 + random.nextInt (2));
                did = "took back";
            }
            else if (roll < 60)
            {
                // A search begun afresh.
                query = SearchQuery();
                query.limit = 400;
                typing = {};
                did = "emptied";
            }
            else if (roll < 65)
            {
                query.textTags = query.textTags.empty() ? SearchQuery::TagList { word (query.text) } : SearchQuery::TagList {};
                did = "typed word";
            }
            else if (roll < 75)
            {
                switch (random.nextInt (5))
                {
                    case 0: query.loopMode = (query.loopMode + 1) % 3; break;
                    case 1: query.tags = query.tags.empty() ? SearchQuery::TagList { tags[3], tags[7] } : SearchQuery::TagList {}; break;
                    case 2: query.keyTags = query.keyTags.empty() ? SearchQuery::TagList { key (5), key (10) } : SearchQuery::TagList {}; break;
                    case 3: query.sourceIds = query.sourceIds.empty() ? std::vector<int> { 1 } : std::vector<int> {}; break;
                    default: query.hideDuplicates = ! query.hideDuplicates; break;
                }
                did = "filter";
            }
            else if (roll < 82)
            {
                // Into the typed text, or out of it.
                const auto i = fileToChange();
                rename (i, (random.nextBool() ? "Qz " + query.text : juce::String ("Zq")) + " " + juce::String (step) + ".wav");
                did = "renamed";
            }
            else if (roll < 87)
            {
                dataService->files().deleteFileById (library.files[fileToChange()].id);
                did = "deleted";
            }
            else if (roll < 94)
            {
                dataService->tags().saveTag (*tags[7]);
                dataService->fileTags().addTagToFiles ({ library.files[(size_t) random.nextInt (librarySize)].id }, 7);
                did = "tagged";
            }
            else
            {
                dataService->sampleSettings().setKey (library.files[(size_t) random.nextInt (librarySize)].id, 5);
                did = "key set";
            }

            expectSameAnswer (query, "seed " + juce::String (seed) + ", step " + juce::String (step) + " (" + did + "), text \""
                                         + query.text + "\"");
            if (HasFailure())
                return;
            narrowed += indexed.lastAnswerNarrowedAnEarlierOne() ? 1 : 0;
        }

        // Otherwise the sequence proved nothing of the results kept.
        EXPECT_GE (narrowed, steps / 10) << "seed " << seed;
    }
}

// A file read again at two catch-ups since a result was kept is one file of
// the files changed since: the search typed on (or repeated) from that result
// counts and shows it once.
TEST_F (SearchIndexTest, AFileChangedTwiceSinceAResultWasKeptCountsOnce)
{
    const auto& file = library.files[10];
    SearchQuery query;
    query.limit = 400;
    query.text = file.name.substring (0, 3);
    expectSameAnswer (query, "kept");

    // Each change is read in by a search of its own.
    SearchQuery other;
    other.limit = 400;
    other.text = "zq";
    for (const int key : { 5, 6 })
    {
        dataService->sampleSettings().setKey (file.id, key);
        expectSameAnswer (other, "key " + juce::String (key));
    }

    auto narrower = query;
    narrower.text = file.name.substring (0, 4);
    expectSameAnswer (narrower, "typed on");
    ASSERT_TRUE (indexed.lastAnswerNarrowedAnEarlierOne());
    expectSameAnswer (query, "taken back");
}

// Files changed together, from a few to half the library, take their places
// in every order as the SQL orders them, whether each is placed on its own or
// all are merged back in one pass.
TEST_F (SearchIndexTest, FilesChangedTogetherTakeTheirPlacesInEveryOrder)
{
    bool loop = true;

    for (const int count : { 2, 70, 400, librarySize / 2 })
    {
        std::set<int> ids;
        for (int i = 0; i < count; ++i)
            ids.insert (1 + (i * 7) % librarySize);
        dataService->sampleSettings().setLoopForFiles (ids, loop);
        loop = ! loop;

        for (const auto column : { SearchQuery::sortByTypeAndTempo, SearchQuery::sortByName })
            for (const bool ascending : { true, false })
            {
                SearchQuery query;
                query.sortColumn = column;
                query.ascending = ascending;
                query.offset = 1200;
                expectSameAnswer (query, juce::String (count) + " files, column " + juce::String (column) + (ascending ? " up" : " down"));
            }
    }
}

// A file written again takes its new place in the orders that compare what
// changed, and keeps it in the others: each write moves one file far in one
// or two orders, and one changes nothing.
TEST_F (SearchIndexTest, AFileWrittenAgainTakesItsNewPlaceInEveryOrderThatComparesWhatChanged)
{
    const auto analyse = [&] (int fileId, double length, double size)
    {
        AnalysisResult r;
        r.fileId = fileId; r.length = length; r.loop = false; r.tempo = 0.5; r.key = 2;
        r.hash = 4242; r.fileSize = size; r.dateAdded = 1.0; r.peakLevel = 0.25;
        r.sourceId = library.files[(size_t) fileId - 1].sourceId;
        dataService->analysisResults().writeAnalysisResult (r);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> writes {
        { "tempo", [&] { dataService->sampleSettings().setTempo (40, 900.0); } },
        { "key", [&] { dataService->sampleSettings().setKey (41, 23); } },
        { "loop", [&] { dataService->sampleSettings().setLoopForFiles ({ 42 }, true); } },
        { "analysis", [&] { analyse (43, 0.001, 1.0e12); } },
        { "the same analysis again", [&] { analyse (43, 0.001, 1.0e12); } },
        { "renamed", [&]
          { const auto& f = library.files[43];
            const auto old = juce::File (library.sources[(size_t) f.sourceId - 1].path + juce::File::getSeparatorString() + f.folder
                                         + juce::File::getSeparatorString() + f.name);
            dataService->folders().renameFile (old.getSiblingFile ("!!! first of all.wav"), old); } },
    };

    for (const auto& [name, write] : writes)
    {
        write();

        for (const auto column : sortColumns)
            for (const bool ascending : { true, false })
            {
                SearchQuery query;
                query.sortColumn = column;
                query.ascending = ascending;
                query.limit = librarySize;
                expectSameAnswer (query, juce::String ("after ") + name + ", column " + juce::String (column) + (ascending ? " up" : " down"));
            }
    }
}

// The table's window loads of one search page its result without counting it
// again; the index answers them alike until the library changes, and after.
TEST_F (SearchIndexTest, WindowLoadsOfASearchGiveWhatTheSqlGivesBeforeAndAfterAChange)
{
    for (const bool ascending : { true, false })
    {
        SearchQuery search;
        search.ascending = ascending;
        expectSameAnswer (search, "the search");

        const auto windowAt = [&] (int offset, const juce::String& label)
        { expectSameWindow (search, offset, label + (ascending ? " ascending" : " descending")); };

        windowAt (1000, "the second window");
        windowAt (4500, "the last window");
        windowAt (500, "back up");

        const auto& f = library.files[ascending ? 30 : 31];
        const auto old = library.sources[(size_t) f.sourceId - 1].path + juce::File::getSeparatorString() + f.folder
                         + juce::File::getSeparatorString() + f.name;
        dataService->folders().renameFile (juce::File (old).getSiblingFile ("Aaaa moved up.wav"), juce::File (old));
        windowAt (1000, "after a rename");
        windowAt (0, "the first window after a rename");

        dataService->files().deleteFileById (ascending ? 1500 : 1501);
        windowAt (1000, "after a deletion");
    }
}

// A scroll step's window shares half its rows with the one before; the list
// keeps those rows' items as they are, and reads them again once a file
// changed or an item left the list.
TEST_F (SearchIndexTest, AScrollStepKeepsTheRowsItSharesWithTheWindowBeforeAndReadsThemAgainAfterAChange)
{
    for (const bool ascending : { true, false })
    {
        SearchQuery search;
        search.ascending = ascending;
        expectSameAnswer (search, "the search");
        const auto label = juce::String (ascending ? " ascending" : " descending");

        const auto windowAt = [&] (int offset, const juce::String& what) { expectSameWindow (search, offset, what + label); };

        windowAt (500, "half a window on");
        const auto shared = indexList.getItem (1200);
        windowAt (1000, "another half");
        EXPECT_EQ (indexList.getItem (1200), shared) << "a shared row keeps its item" << label;

        // A file of the shared rows changes in the database alone: read again.
        dataService->sampleSettings().setTempo (indexList.getItem (1700)->getListId(), ascending ? 321.0 : 123.0);
        windowAt (1500, "after a shared row's tempo changed");

        // An item the list let go of (its file removed elsewhere) is made again.
        indexList.removeFromCache ({ indexList.getItem (2100)->getListId() });
        windowAt (2000, "after a shared row left the list");
    }
}

// A second runner on the same list, as one answering on its own thread has,
// neither takes over nor, once gone, orphans the rows the first one read.
TEST_F (SearchIndexTest, ARunnerSharingTheListLeavesTheRowsToTheRunnerThatReadThem)
{
    SearchQuery search;
    const auto bySql = keystroke (sql, sqlList, search);
    ASSERT_FALSE (bySql.rows.empty());

    auto expectRowsShown = [&] (const char* when)
    {
        for (int row = 0; row < 5; ++row)
        {
            const auto item = indexList.getItem (row);
            ASSERT_NE (item, nullptr) << "row " << row << " " << when;
            EXPECT_TRUE (rowOf (*item) == bySql.rows.at ((size_t) row)) << "row " << row << " " << when;
        }
    };

    const SearchRunner::SearchScope scope (indexed);
    {
        SearchRunner beside { indexList, *tagsModel, *favourites, *libraryState, *mainLog };
        indexList.clearCache();
        ASSERT_TRUE (indexed.runQuery (search));
        expectRowsShown ("with another runner beside");

        indexList.clearCache();
        ASSERT_TRUE (indexed.runQuery (search));
    }

    expectRowsShown ("after the other runner went");
}

// A keystroke's window holds its thousand rows by file id: only the rows
// shown, or asked for by file, get their items, and each is what a load of
// every row gives; a scroll step makes none of the rows it brings in, and a
// row whose file changed before it was shown shows the change.
TEST_F (SearchIndexTest, AKeystrokeMakesTheItemsOfTheRowsShownOrAskedForAndNoOthers)
{
    for (const bool ascending : { true, false })
    {
        const auto label = juce::String (ascending ? " ascending" : " descending");
        SearchQuery search;
        search.ascending = ascending;

        auto windowAt = [&] (int offset)
        {
            auto window = search;
            window.skipCount = offset > 0;
            window.offset = offset;
            sqlList.setWindow (offset, window.limit);
            indexList.setWindow (offset, window.limit);
            return window;
        };

        // Shows the rows as the table would and compares them with SQL's.
        auto expectShown = [&] (const Answer& bySql, int first, int last, const juce::String& what)
        {
            const int start = indexList.getWindowRange().first;
            for (int row = first; row <= last; ++row)
            {
                const auto item = indexList.getItem (row);
                ASSERT_NE (item, nullptr) << what << " row " << row << label;
                EXPECT_TRUE (rowOf (*item) == bySql.rows.at ((size_t) (row - start))) << what << " row " << row << label;
            }
        };

        const SearchRunner::SearchScope scope (indexed);
        auto first = windowAt (0);
        const auto bySql = keystroke (sql, sqlList, first);
        ASSERT_EQ (bySql.rows.size(), (size_t) first.limit) << label;

        indexList.clearCache();
        ASSERT_TRUE (indexed.runQuery (first)) << label;
        ASSERT_TRUE (indexed.lastAnsweredByIndex()) << label;
        EXPECT_EQ (indexList.getTotalSize(), bySql.total) << label;
        EXPECT_EQ (indexList.getLoadedIds().size(), (size_t) first.limit) << "every row is in the window" << label;
        EXPECT_EQ (indexList.getCacheSize(), 0u) << "no row was shown" << label;

        // The rows on screen, then one asked for by its file (the selection, a
        // drag, an analysis result) are made, alone.
        expectShown (bySql, 0, 29, "shown");
        EXPECT_EQ (indexList.getCacheSize(), 30u) << label;
        const auto askedFor = indexList.getCachedItem (bySql.rows[700].id);
        ASSERT_NE (askedFor, nullptr) << label;
        EXPECT_EQ (indexList.getItem (700), askedFor) << "one item for the file, wherever it is asked for" << label;
        expectShown (bySql, 700, 700, "asked for");

        AnalysisResult analysed;
        analysed.fileId = bySql.rows[800].id;
        analysed.length = 4321.0;
        analysed.tempo = 133.0;
        analysed.key = 5;
        indexList.analysisResultReceived (analysed);
        EXPECT_EQ (indexList.getItem (800)->getTempo(), 133.0) << "an analysis result reaches a row not yet shown" << label;
        EXPECT_EQ (indexList.getItem (800)->getKey(), 5) << label;
        EXPECT_EQ (indexList.getCacheSize(), 32u) << label;

        // Half a window on: the rows it brings in are made when shown, and
        // the shared rows never shown are as SQL reads them.
        auto step = windowAt (500);
        const auto stepSql = keystroke (sql, sqlList, step);
        ASSERT_TRUE (indexed.runQuery (step)) << label;
        EXPECT_LE (indexList.getCacheSize(), 32u) << "a scroll step makes no row" << label;
        EXPECT_EQ (indexList.getItem (800), indexList.getCachedItem (analysed.fileId)) << label;
        expectShown (stepSql, 1200, 1229, "brought in by the step");
        expectShown (stepSql, 900, 910, "shared, never shown");

        // A file of a shared row never shown changes: the row shows the change.
        EXPECT_LE (indexList.getCacheSize(), 32u + 30u + 11u) << label;
        const auto changedId = stepSql.rows.at (900).id;
        dataService->sampleSettings().setTempo (changedId, ascending ? 97.5 : 66.0);
        auto next = windowAt (1000);
        const auto nextSql = keystroke (sql, sqlList, next);
        ASSERT_TRUE (indexed.runQuery (next)) << label;
        EXPECT_EQ (indexList.getCachedItem (changedId)->getTempo(), ascending ? 97.5 : 66.0) << label;
        expectShown (nextSql, 1000, 1999, "after a change");
    }
}

TEST_F (SearchIndexTest, ASearchOfTheWholeLibraryListsNoFileAndIsCountedAndPagedAsTheSqlDoes)
{
    const auto* data = dataService->getSearchIndex().held();
    ASSERT_NE (data, nullptr);

    struct WholeCase
    {
        const char* name;
        std::function<void (SearchQuery&)> set;
        bool whole;
    };
    const WholeCase wholeCases[] {
        { "everything", [] (SearchQuery&) {}, true },
        { "logged out only", [] (SearchQuery& q) { q.notLoggedIn = true; }, true },
        { "logged out, not downloaded", [] (SearchQuery& q) { q.notLoggedIn = true; q.notDownloadedOnly = true; }, true },
        { "descending by date", [] (SearchQuery& q) { q.sortColumn = SearchQuery::sortByDateAdded; q.ascending = false; }, true },
        { "not downloaded", [] (SearchQuery& q) { q.notDownloadedOnly = true; }, false },
        { "one character", [] (SearchQuery& q) { q.text = "k"; }, false },
        { "loops", [] (SearchQuery& q) { q.loopMode = SearchQuery::loopsOnly; }, false },
        { "hide duplicates", [] (SearchQuery& q) { q.hideDuplicates = true; }, false },
    };

    for (const auto& c : wholeCases)
    {
        SearchQuery query;
        c.set (query);
        const auto result = data->evaluate (query, {}, {});
        EXPECT_EQ (result.everyFile, c.whole) << c.name;
        if (c.whole)
        {
            EXPECT_TRUE (result.slots.empty()) << "the whole library is not listed: " << c.name;
        }

        for (const auto& [offset, limit] : { std::pair<int, int> { 0, 1000 }, { 4900, 1000 }, { 4999, 5 } })
        {
            query.offset = offset;
            query.limit = limit;
            expectSameAnswer (query, juce::String (c.name) + " from " + juce::String (offset));
        }
    }
}

TEST_F (SearchIndexTest, AKeystrokeReadsFromTheIndexOnlyTheRowsTheTableShows)
{
    const auto* data = dataService->getSearchIndex().held();
    ASSERT_NE (data, nullptr);

    for (const bool ascending : { true, false })
    {
        const auto label = juce::String (ascending ? " ascending" : " descending");
        SearchQuery search;
        search.ascending = ascending;
        search.sortColumn = ascending ? SearchQuery::sortByName : 0;
        // Items made afresh on both sides.
        sqlList.clearCache();
        const auto bySql = keystroke (sql, sqlList, search);
        ASSERT_EQ (bySql.rows.size(), (size_t) search.limit) << label;

        const SearchRunner::SearchScope scope (indexed);
        indexList.clearCache();
        const auto before = data->rowsDescribed();
        ASSERT_TRUE (indexed.runQuery (search)) << label;
        ASSERT_TRUE (indexed.lastAnsweredByIndex()) << label;
        EXPECT_EQ (indexList.getLoadedIds().size(), (size_t) search.limit) << "every row is in the window" << label;
        EXPECT_EQ (data->rowsDescribed(), before) << "no row read before it is shown" << label;

        // A screenful, then a row far down: each read with the rows around it.
        for (int row = 0; row < 30; ++row)
        {
            const auto item = indexList.getItem (row);
            ASSERT_NE (item, nullptr) << row << label;
            EXPECT_TRUE (rowOf (*item) == bySql.rows[(size_t) row]) << "row " << row << label;
        }
        EXPECT_LE (data->rowsDescribed() - before, (size_t) 64) << label;

        const auto far = indexList.getItem (700);
        ASSERT_NE (far, nullptr) << label;
        EXPECT_TRUE (rowOf (*far) == bySql.rows[700]) << label;
        EXPECT_LE (data->rowsDescribed() - before, (size_t) 128) << label;
    }

    // The index loaded again (another connection wrote) before the rows are
    // shown: they are read by SQL, as the file now is.
    SearchQuery search;
    sqlList.clearCache();
    const auto shownId = keystroke (sql, sqlList, search).rows.at (100).id;
    const SearchRunner::SearchScope scope (indexed);
    ASSERT_TRUE (indexed.runQuery (search));
    ASSERT_TRUE (indexed.lastAnsweredByIndex());
    {
        auto other = test::openDirectly (databaseFile);
        other.exec ("UPDATE sample_meta SET tempo = 171.5 WHERE id = " + std::to_string (shownId));
    }
    {
        auto probe = test::openDirectly (databaseFile, SQLite::OPEN_READONLY);
        probe.exec ("BEGIN");
        EXPECT_EQ (dataService->getSearchIndex().catchUp (probe), nullptr) << "the index is loading again";
        probe.exec ("COMMIT");
    }

    sqlList.clearCache();
    const auto afterSql = keystroke (sql, sqlList, search);
    for (int row = 90; row < 130; ++row)
    {
        const auto item = indexList.getItem (row);
        ASSERT_NE (item, nullptr) << row;
        EXPECT_TRUE (rowOf (*item) == afterSql.rows[(size_t) row]) << "row " << row << " after the reload";
    }
    EXPECT_EQ (indexList.getItem (100)->getTempo(), 171.5);
}

TEST_F (SearchIndexTest, SettingsBeyondTheIndexTableAreReadForThePageAndStillGiveWhatTheSqlGives)
{
    // Only a few different settings kept: the one-off ones are read by id.
    auto& index = dataService->getSearchIndex();
    index.setSettingsTableLimit (3);
    {
        auto other = test::openDirectly (databaseFile);
        other.exec ("UPDATE sample_meta SET fade_in = id % 7, gain = 0.25 WHERE id % 5 = 0");
    }
    ASSERT_TRUE (indexCatchesUp());
    index.setSettingsTableLimit (SearchIndexData::defaultSettingsLimit);

    for (const auto* name : { "everything", "text", "hide duplicates", "keys" })
    {
        const auto& c = *std::find_if (cases().begin(), cases().end(), [&] (const Case& k) { return juce::String (k.name) == name; });
        SearchQuery query;
        c.set (query, *this);
        expectSameAnswer (query, name);
    }

    // A settings write after the load takes the same way.
    dataService->sampleSettings().setGain (1, 0.125);
    expectSameAnswer (SearchQuery(), "after a gain write");
}

TEST_F (SearchIndexTest, AnIndexReadInShortRunsOnSeveralConnectionsGivesWhatTheSqlGives)
{
    // Runs of a few rows, so that a file's rows fall in runs read by
    // different connections; a write from elsewhere makes the index load again.
    auto& index = dataService->getSearchIndex();
    index.setLoadRunRows (5);
    const int fileId = 10;
    {
        // One more row of a file, far from its others, alike.
        auto other = test::openDirectly (databaseFile);
        int tag = test::GeneratedLibrary::firstTagId;
        while (other.execAndGet ("SELECT count(*) FROM file_tags WHERE file_id = " + std::to_string (fileId)
                                 + " AND tag_id = " + std::to_string (tag)).getInt() > 0)
            ++tag;
        other.exec ("INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, length, loop, tag_hash, folder_id, "
                    "filesize, date_added) SELECT file_id, " + std::to_string (tag) + ", file_path, file_name, source_id, length, "
                    "loop, tag_hash, folder_id, filesize, date_added FROM file_tags WHERE file_id = " + std::to_string (fileId)
                    + " ORDER BY id LIMIT 1");
    }
    ASSERT_TRUE (indexCatchesUp());

    for (const auto& c : cases())
    {
        SearchQuery query;
        c.set (query, *this);
        expectSameAnswer (query, c.name);
    }

    for (const auto column : sortColumns)
    {
        SearchQuery query;
        query.sortColumn = column;
        query.ascending = false;
        expectSameAnswer (query, "sorted by " + juce::String (column));
    }

    // That row's name unlike the file's others: SQL answers, and alike.
    {
        auto other = test::openDirectly (databaseFile);
        other.exec ("UPDATE file_tags SET file_name = file_name || 'x' WHERE id = (SELECT max(id) FROM file_tags)");
    }
    SearchQuery query;
    query.text = "x";
    keystroke (indexed, indexList, query);
    ASSERT_TRUE (test::waitUntil ([&] { return index.isComplete(); }, 20000));
    const auto bySql = keystroke (sql, sqlList, query);
    const auto answer = keystroke (indexed, indexList, query);
    EXPECT_FALSE (indexed.lastAnsweredByIndex());
    EXPECT_EQ (answer.total, bySql.total);
    EXPECT_EQ (answer.ids(), bySql.ids());

    index.setLoadRunRows (SearchIndexData::LoadOptions().rowsPerRun);
}

TEST_F (SearchIndexTest, AChangeFromAnotherConnectionIsAnsweredBySqlUntilTheIndexIsLoadedAgain)
{
    SearchQuery loops;
    loops.loopMode = SearchQuery::loopsOnly;
    expectSameAnswer (loops, "before");

    {
        auto other = test::openDirectly (databaseFile);
        other.exec ("UPDATE file_tags SET loop = 1 WHERE file_id <= 300");
        other.exec ("UPDATE files SET loop = 1 WHERE id <= 300");
    }

    // Right away: correct, from SQL.
    const auto bySql = keystroke (sql, sqlList, loops);
    const auto first = keystroke (indexed, indexList, loops);
    EXPECT_FALSE (indexed.lastAnsweredByIndex());
    EXPECT_EQ (first.total, bySql.total);
    EXPECT_EQ (first.ids(), bySql.ids());

    // Then the index again, loaded afresh.
    ASSERT_TRUE (indexCatchesUp());
    expectSameAnswer (loops, "after the reload");
}

// As at start-up: the thread that starts the load goes on to read at length
// through the writer. The loader neither waits for it nor, its snapshot taken
// meanwhile, misses a commit another connection makes before the writer is free.
TEST_F (SearchIndexTest, ALoadStartedByTheThreadHoldingTheWriterGoesOnAndSeesACommitFromElsewhereAfterItsSnapshot)
{
    auto& index = dataService->getSearchIndex();
    SearchQuery loops;
    loops.loopMode = SearchQuery::loopsOnly;
    index.stop();

    {
        const auto held = dataService->writer().access();
        index.start (databaseFile);
        EXPECT_TRUE (index.waitForFirstStage (20000));

        auto other = test::openDirectly (databaseFile);
        other.exec ("UPDATE file_tags SET loop = 1 WHERE file_id <= 300");
        other.exec ("UPDATE files SET loop = 1 WHERE id <= 300");
    }

    ASSERT_TRUE (indexCatchesUp());
    expectSameAnswer (loops, "after the commit from elsewhere");
}

// Emptying an oversized log changes no row: the index stays, and answers.
TEST_F (SearchIndexTest, AnOversizedLogEmptiedByTheWriterKeepsTheIndex)
{
    SearchQuery loops;
    loops.loopMode = SearchQuery::loopsOnly;
    expectSameAnswer (loops, "before");

    dataService->appMeta().set ("hidden_products", "5");
    const juce::File wal (databaseFile.getFullPathName() + DatabaseIntegrityCheck::walSuffix);
    std::filesystem::resize_file (wal.getFullPathName().toStdString(), (std::uintmax_t) LocalDataService::walSizeLimitBytes + 4096);
    ASSERT_TRUE (dataService->lifecycle().checkJournalSize (true));
    ASSERT_EQ (wal.getSize(), 0);

    expectSameAnswer (loops, "after the log was emptied");
    expectSameAnswer (loops, "the next key");
}

TEST_F (SearchIndexTest, ReopeningTheDatabaseLoadsTheIndexAgain)
{
    dataService->close();

    SearchQuery query;
    query.text = "kick";
    keystroke (indexed, indexList, query);
    EXPECT_FALSE (indexed.lastAnsweredByIndex());

    ASSERT_TRUE (dataService->open (databaseFile, false));
    ASSERT_TRUE (indexCatchesUp());
    expectSameAnswer (query, "reopened");
    EXPECT_GT (dataService->getSearchIndex().memoryBytes(), 0u);
}

// A catch-up reads the changed files through statements prepared once for
// its connection and kept for the next, each reset after use: none is left
// on a row, which would keep the connection reading its old snapshot after
// the catch-up's transaction ended.
TEST_F (SearchIndexTest, ACatchUpKeepsItsReadsPreparedAndLeavesNoneHoldingTheSnapshot)
{
    auto probe = test::openDirectly (databaseFile, SQLite::OPEN_READONLY);
    IndexRefreshReads reads (probe);
    auto& index = dataService->getSearchIndex();

    const auto statements = [&probe]
    {
        std::vector<sqlite3_stmt*> all;
        for (auto* s = sqlite3_next_stmt (probe.getHandle(), nullptr); s != nullptr; s = sqlite3_next_stmt (probe.getHandle(), s))
            all.push_back (s);
        return all;
    };
    const auto catchUpAfterTempo = [&] (int fileId, double tempo)
    {
        dataService->sampleSettings().setTempo (fileId, tempo);
        probe.exec ("BEGIN");
        const bool caughtUp = index.catchUp (reads) != nullptr;
        probe.exec ("COMMIT");
        return caughtUp;
    };

    ASSERT_TRUE (catchUpAfterTempo (7, 101.0));
    const auto prepared = statements();
    EXPECT_GE (prepared.size(), 3u) << "the files, sample_meta and file_tags reads";

    ASSERT_TRUE (catchUpAfterTempo (8, 102.0));
    EXPECT_EQ (statements(), prepared) << "the next catch-up prepared its reads again";

    for (auto* s : prepared)
        EXPECT_FALSE (sqlite3_stmt_busy (s)) << sqlite3_sql (s);

    // Outside a transaction, the connection reads what was committed since.
    dataService->sampleSettings().setTempo (9, 103.0);
    SQLite::Statement tempo (probe, "SELECT tempo FROM sample_meta WHERE id = 9");
    ASSERT_TRUE (tempo.executeStep());
    EXPECT_DOUBLE_EQ (tempo.getColumn (0).getDouble(), 103.0);

    // And the searches through the runner's kept reads still give what the SQL gives.
    SearchQuery byTempo;
    byTempo.sortColumn = SearchQuery::sortByTypeAndTempo;
    for (int round = 0; round < 2; ++round)
    {
        dataService->sampleSettings().setTempo (10 + round, 90.0 + round);
        expectSameAnswer (byTempo, "after a tempo set, round " + juce::String (round));
    }
}

// A load from the database comes in two stages: names, folders, tags and the
// files table first, the analysis values and their orders behind. Held
// between them, every case in every order gives what the SQL gives: the index
// answers what neither filters nor sorts by an analysis value, SQL the rest,
// and the list of keys is left as it was until the index holds them.
// Writes made meanwhile, analysis values among them, are searched alike
// before and after the rest is taken in.
TEST_F (SearchIndexTest, AtTheFirstStageTheIndexAnswersWhatNeedsNoAnalysisValueAndSqlTheRestAlike)
{
    auto& index = dataService->getSearchIndex();
    std::atomic<bool> released { false };
    const ReleasedAtTheEnd releaseAtTheEnd { index, released };
    ASSERT_TRUE (reloadHeldBetweenStages (released));
    EXPECT_TRUE (index.isReady());
    EXPECT_FALSE (index.isComplete());

    auto compare = [&] (const juce::String& stage, bool firstStage)
    {
        forEveryCaseAndOrder (*this, [&] (const SearchQuery& query, const juce::String& name)
        {
            const auto column = query.sortColumn;
            const auto label = stage + ": " + name;
            const bool needsAnalysis = SearchSql::filtersByKey (query) || column == SearchQuery::sortByKey
                                    || column == SearchQuery::sortByTypeAndTempo;

            const auto bySql = keystroke (sql, sqlList, query);
            const auto answer = keystroke (indexed, indexList, query);
            EXPECT_EQ (indexed.lastAnsweredByIndex(), ! (firstStage && needsAnalysis)) << label;
            EXPECT_EQ (answer.total, bySql.total) << label;
            EXPECT_EQ (answer.ids(), bySql.ids()) << label;
            EXPECT_TRUE (answer.rows == bySql.rows) << label;
            EXPECT_EQ (answer.tags, bySql.tags) << label;
            // Without the keys, the index's answer leaves the list of keys as it was.
            if (firstStage && indexed.lastAnsweredByIndex())
                EXPECT_FALSE (answer.keys.has_value()) << label;
            else
                EXPECT_EQ (answer.keys, bySql.keys) << label;
        });
    };

    compare ("first stage", true);

    dataService->sampleSettings().setTempo (7, 500.0);
    dataService->sampleSettings().setKey (8, 11);
    dataService->sampleSettings().setLoopForFiles ({ 9, 10, 11 }, true);
    AnalysisResult result;
    result.fileId = 18;
    result.length = 1234.5;
    result.tempo = 99.0;
    result.key = 3;
    result.hash = 777;
    result.fileSize = 5;
    result.dateAdded = 6;
    result.peakLevel = 0.5;
    result.sourceId = library.files[17].sourceId;
    dataService->analysisResults().writeAnalysisResult (result);
    // A file gone and a file new since the first stage was set aside.
    dataService->files().deleteFileById (16);
    const auto source = libraryState->getSources().front();
    const auto added = source->getRoot().getChildFile ("Added meanwhile/zz new kick.wav");
    ASSERT_TRUE (added.getParentDirectory().createDirectory());
    ASSERT_TRUE (added.replaceWithText ("not audio"));
    ASSERT_TRUE (dataService->files().addLocalFile (added, *source, {}));
    compare ("first stage, written to", true);

    released = true;
    ASSERT_TRUE (indexCatchesUp());
    index.setBetweenStages ({});
    compare ("complete", false);
}

// The analysis values a load reads behind its first stage are taken in a part
// at a time by turns of the message loop, not by the next keystroke: a search
// that needs none of them leaves them be, files written between the parts
// (new ones among them) come out as the SQL has them, and a search that needs
// them takes the rest in at once.
TEST_F (SearchIndexTest, TheAnalysisValuesAreTakenInByTurnsOfTheLoopAndNotByAKeystroke)
{
    auto& index = dataService->getSearchIndex();
    // Several parts a column, for writes to fall between them.
    index.setTakeInPartSlots (701);

    for (const bool keySortedMeanwhile : { false, true })
    {
        const auto label = juce::String (keySortedMeanwhile ? "a key-sorted search meanwhile" : "turns alone");
        std::atomic<bool> released { false };
        const ReleasedAtTheEnd releaseAtTheEnd { index, released };
        ASSERT_TRUE (reloadHeldBetweenStages (released)) << label;
        released = true;
        index.setBetweenStages ({});
        // The loader is done; the message loop hasn't run since.
        ASSERT_TRUE (test::waitUntil ([&] { return index.isComplete(); }, 20000)) << label;

        SearchQuery text;
        text.text = "kick";
        // Without the keys the index leaves the list of keys as it was.
        auto expectSameRows = [&] (const juce::String& what)
        {
            const auto bySql = keystroke (sql, sqlList, text);
            const auto byIndex = keystroke (indexed, indexList, text);
            ASSERT_TRUE (indexed.lastAnsweredByIndex()) << what;
            EXPECT_EQ (byIndex.total, bySql.total) << what;
            EXPECT_TRUE (byIndex.rows == bySql.rows) << what;
            EXPECT_EQ (byIndex.tags, bySql.tags) << what;
        };
        expectSameRows (label + ": a key before any turn");
        ASSERT_NE (index.held(), nullptr);
        EXPECT_FALSE (index.held()->holdsAnalysis()) << label << ": the keystroke took the values in";
        EXPECT_FALSE (index.isTakenIn()) << label;

        // Writes between the parts: analysis values, a file gone, files new.
        int turns = 0;
        for (; turns < 2000 && ! index.isTakenIn(); ++turns)
        {
            const int id = 101 + (turns * 37) % (librarySize - 200);
            dataService->sampleSettings().setKey (id, 1 + turns % 23);
            dataService->sampleSettings().setTempo (id + 1, 60.0 + turns);
            if (turns % 9 == 3)
                dataService->files().deleteFileById (id + 2);
            if (turns % 4 == 1 && turns < 200)
            {
                const auto source = libraryState->getSources().front();
                const auto added = source->getRoot().getChildFile ("Added between/kick " + juce::String ((int) keySortedMeanwhile) + "-"
                                                                     + juce::String (turns) + ".wav");
                ASSERT_TRUE (added.getParentDirectory().createDirectory());
                ASSERT_TRUE (added.replaceWithText ("not audio"));
                ASSERT_TRUE (dataService->files().addLocalFile (added, *source, {}));
            }
            expectSameRows (label + ": a key between the parts");
            EXPECT_FALSE (index.held()->holdsAnalysis() && ! index.isTakenIn()) << label;

            if (keySortedMeanwhile && turns == 6)
            {
                SearchQuery byKey;
                byKey.sortColumn = SearchQuery::sortByKey;
                byKey.keyTags = { key (3), key (5), key (11) };
                expectSameAnswer (byKey, label + ": a search by key takes the rest in");
                EXPECT_TRUE (index.isTakenIn()) << label;
            }

            ASSERT_TRUE (test::flushMessages()) << label;
        }

        ASSERT_TRUE (index.isTakenIn()) << label;
        // Many parts, each a turn of its own: not one turn with all of them.
        EXPECT_GT (turns, keySortedMeanwhile ? 6 : 2) << label;

        forEveryCaseAndOrder (*this, [&] (const SearchQuery& query, const juce::String& name)
                              { expectSameAnswer (query, label + ", taken in: " + name); });
    }
}

// The index kept beside the database at a clean close, read at the next open.
// Each step compares every case with SQL, so an index read from a file that
// no longer holds the database (changed since, damaged, cut short) shows.
struct SearchIndexKeptTest : SearchIndexTest
{
    juce::File image = SearchIndexImage::fileFor (databaseFile);

    // The writer closed alone, as the last instance leaves it.
    void closeAlone()
    {
        sql.close();
        indexed.close();
        dataService->close();
    }

    void reopenAndCompare (const juce::String& label, const std::function<void()>& rightAfterOpening = {})
    {
        ASSERT_TRUE (dataService->open (databaseFile, false));
        if (rightAfterOpening)
            rightAfterOpening();
        sql.open (databaseFile);
        indexed.open (databaseFile);
        ASSERT_TRUE (indexCatchesUp()) << label;

        for (const auto& c : cases())
            for (const auto column : { SearchQuery::sortByName, SearchQuery::sortByTypeAndTempo })
            {
                SearchQuery query;
                c.set (query, *this);
                query.sortColumn = column;
                query.limit = 500;
                expectSameAnswer (query, label + ": " + c.name);
            }
    }

    bool imageHoldsTheDatabase() const
    {
        juce::String why;
        return SearchIndexImage::read (databaseFile, DatabaseIntegrityCheck::fingerprint (databaseFile),
                                       SearchIndexData::defaultSettingsLimit, why) != nullptr;
    }
};

TEST_F (SearchIndexKeptTest, TheIndexKeptAtACleanCloseIsReadAtTheNextOpenAndTheChangesSinceAreSearched)
{
    SearchQuery query;
    query.text = "kick";
    expectSameAnswer (query, "before");
    closeAlone();
    ASSERT_TRUE (image.existsAsFile());
    EXPECT_TRUE (imageHoldsTheDatabase());

    // Written by the writer right as it opens, before the kept index is read.
    reopenAndCompare ("kept", [this] { dataService->sampleSettings().setTempo (12, 177.0); });
}

// A session that searched the kept index and changed nothing in it keeps the
// same image, only stamped for the database as it closed; one that changed a
// file writes it afresh. Either is read at the next open.
TEST_F (SearchIndexKeptTest, AnUnchangedIndexKeepsItsImageStampedAnewAndAChangedOneWritesItAgain)
{
    const auto imageNode = [this]
    {
        struct stat info {};
        return ::stat (image.getFullPathName().toRawUTF8(), &info) == 0 ? (juce::int64) info.st_ino : (juce::int64) -1;
    };

    closeAlone();
    const auto written = imageNode();
    ASSERT_TRUE (imageHoldsTheDatabase());

    reopenAndCompare ("kept");
    // A write the index does not hold: the database's file changes, the index does not.
    dataService->withWriter ([] (LocalDataService::WriterAccess& w) { w.database().exec ("CREATE TABLE unrelated (n INTEGER)"); });
    closeAlone();
    EXPECT_EQ (imageNode(), written) << "an index that changed in nothing was written again";
    EXPECT_TRUE (imageHoldsTheDatabase());

    reopenAndCompare ("stamped anew", [this] { dataService->sampleSettings().setTempo (12, 177.0); });
    closeAlone();
    EXPECT_NE (imageNode(), written) << "an index that changed kept the image it was read from";
    EXPECT_TRUE (imageHoldsTheDatabase());
    reopenAndCompare ("written again");
}

// The image of a changed index is written while the writer closes, and
// stamped only once the file it names is closed: one the close then finds it
// can't vouch for (here the writer never closed) leaves the old image as it
// was and nothing half-written beside it.
TEST_F (SearchIndexKeptTest, AnImageWrittenWhileTheWriterClosesIsKeptOnlyOnceStampedForTheClosedFile)
{
    const auto part = juce::File (image.getFullPathName() + ".part");
    closeAlone();
    ASSERT_TRUE (imageHoldsTheDatabase());
    const auto before = DatabaseIntegrityCheck::fingerprint (image);

    reopenAndCompare ("kept");
    dataService->sampleSettings().setTempo (12, 181.0);
    auto& index = dataService->getSearchIndex();
    ASSERT_TRUE (index.settleBeforeClosing (databaseFile));
    index.keepAfterClosing (databaseFile);
    EXPECT_EQ (DatabaseIntegrityCheck::fingerprint (image), before) << "an image kept for a file still open";
    EXPECT_FALSE (part.exists());

    closeAlone();
    EXPECT_FALSE (part.exists());
    EXPECT_NE (DatabaseIntegrityCheck::fingerprint (image), before);
    EXPECT_TRUE (imageHoldsTheDatabase());
    reopenAndCompare ("written while the writer closed");
}

TEST_F (SearchIndexKeptTest, AKeptIndexTheDatabaseChangedSinceIsIgnored)
{
    closeAlone();
    ASSERT_TRUE (imageHoldsTheDatabase());

    {
        auto other = test::openDirectly (databaseFile);
        other.exec ("UPDATE file_tags SET loop = 1, file_name = 'Kick ' || file_name WHERE file_id <= 400");
        other.exec ("UPDATE files SET loop = 1 WHERE id <= 400");
    }

    EXPECT_FALSE (imageHoldsTheDatabase());
    reopenAndCompare ("changed elsewhere since");
}

TEST_F (SearchIndexKeptTest, ADamagedOrCutKeptIndexIsIgnored)
{
    closeAlone();
    juce::MemoryBlock whole;
    ASSERT_TRUE (image.loadFileAsData (whole));
    const auto size = whole.getSize();

    struct Damage
    {
        const char* name;
        std::function<void (juce::MemoryBlock&)> apply;
    };
    const Damage damages[] = {
        { "a byte of the names changed", [] (juce::MemoryBlock& b) { b[b.getSize() / 2] = (char) (b[b.getSize() / 2] ^ 0x5a); } },
        { "a count changed", [] (juce::MemoryBlock& b) { b[300] = (char) (b[300] + 7); } },
        { "the last byte changed", [] (juce::MemoryBlock& b) { b[b.getSize() - 1] = (char) (b[b.getSize() - 1] ^ 1); } },
        { "cut short", [] (juce::MemoryBlock& b) { b.setSize (b.getSize() - 4096); } },
        { "only its header", [] (juce::MemoryBlock& b) { b.setSize (288); } },
        { "other bytes after it", [] (juce::MemoryBlock& b) { b.append ("more", 4); } },
        { "empty", [] (juce::MemoryBlock& b) { b.setSize (0); } },
    };

    for (const auto& damage : damages)
    {
        auto copy = whole;
        damage.apply (copy);
        ASSERT_TRUE (image.replaceWithData (copy.getData(), copy.getSize())) << damage.name;
        EXPECT_FALSE (imageHoldsTheDatabase()) << damage.name;
    }

    // The whole file again holds it; a damaged one is read around at the open.
    ASSERT_TRUE (image.replaceWithData (whole.getData(), size));
    EXPECT_TRUE (imageHoldsTheDatabase());
    auto copy = whole;
    copy[size / 3] = (char) (copy[size / 3] ^ 0x21);
    ASSERT_TRUE (image.replaceWithData (copy.getData(), copy.getSize()));
    reopenAndCompare ("damaged");
}

TEST_F (SearchIndexKeptTest, WhatLiesAtTheKeptIndexsPathAndIsNotOursIsLeftAlone)
{
    // A folder, and a link to a file of someone else's.
    ASSERT_TRUE (image.createDirectory());
    closeAlone();
    EXPECT_TRUE (image.isDirectory());
    reopenAndCompare ("a folder in its place");
    ASSERT_TRUE (image.deleteRecursively());

    const auto theirs = folder / "theirs.txt";
    ASSERT_TRUE (theirs.replaceWithText ("not an index"));
    ASSERT_TRUE (theirs.createSymbolicLink (image, true));
    closeAlone();
    EXPECT_TRUE (image.isSymbolicLink());
    EXPECT_EQ (theirs.loadFileAsString(), "not an index");
    reopenAndCompare ("a link in its place");
}

// Analysis results while the window holds rows not yet shown: those rows are
// not read for them (each would read the rows around it), and each shows its
// result once it is; a row already shown has it at once, without a read.
TEST_F (SearchIndexTest, AnAnalysisResultForARowNotYetShownReadsNoRowAndTheRowShowsItOnceShown)
{
    const auto* data = dataService->getSearchIndex().held();
    ASSERT_NE (data, nullptr);

    SearchQuery search;
    search.sortColumn = SearchQuery::sortByName;
    sqlList.clearCache();
    const auto bySql = keystroke (sql, sqlList, search);
    ASSERT_EQ (bySql.rows.size(), (size_t) search.limit);

    const SearchRunner::SearchScope scope (indexed);
    indexList.clearCache();
    ASSERT_TRUE (indexed.runQuery (search));
    ASSERT_TRUE (indexed.lastAnsweredByIndex());
    for (int row = 0; row < 20; ++row)
        ASSERT_NE (indexList.getItem (row), nullptr);

    const auto resultFor = [&] (int row)
    {
        AnalysisResult r;
        r.fileId = bySql.rows[(size_t) row].id;
        r.length = 1234.0 + row;
        r.loop = row % 2 == 0;
        r.tempo = 60.0 + row;
        r.key = 1 + row % 24;
        r.hash = 777000u + (juce::uint64) row;
        r.peakLevel = 0.25;
        return r;
    };
    std::vector<int> rows { 5 };
    for (int row = 20; row < search.limit; row += 7)
        rows.push_back (row);

    const auto before = data->rowsDescribed();
    for (const auto row : rows)
        indexList.analysisResultReceived (resultFor (row));
    EXPECT_EQ (data->rowsDescribed(), before) << "rows were read for results";
    EXPECT_EQ (indexList.getCacheSize(), (size_t) 20) << "items were made for rows not shown";

    for (const auto row : rows)
    {
        const auto item = indexList.getItem (row);
        ASSERT_NE (item, nullptr) << row;
        const auto expected = resultFor (row);
        EXPECT_EQ (item->getListId(), expected.fileId) << row;
        EXPECT_EQ (item->getLength(), (int) expected.length) << row;
        EXPECT_EQ (item->isLoop(), expected.loop) << row;
        EXPECT_EQ (item->getTempo(), expected.tempo) << row;
        EXPECT_EQ (item->getKey(), expected.key) << row;
        EXPECT_EQ (item->getHash(), expected.hash) << row;
        EXPECT_EQ (item->getPeakLevel(), expected.peakLevel) << row;
    }

    // A new result lets go of a result its row never showed: the row is
    // read as stored (the results here were never written).
    const auto neverShown = search.limit - 2;
    indexList.analysisResultReceived (resultFor (neverShown));
    ASSERT_TRUE (indexed.runQuery (search));
    const auto stored = indexList.getItem (neverShown);
    ASSERT_NE (stored, nullptr);
    EXPECT_TRUE (rowOf (*stored) == bySql.rows[(size_t) neverShown]);
}

} // namespace vexa
