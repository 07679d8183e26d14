/*
 * Runs the local sample search against a generated library in a real SQLite file and compares what
 * the list shows with ids worked out from the generator's own records. Filters are set on the
 * model, the service turns them into a query and fills one window of rows in the list, and the
 * tests scroll through the windows to read the whole result. Answers come before the call returns
 * with getMatchingSamples, or through the message loop with findMatchingSamples, from SQL or from
 * the in-memory search index. The data service, library state, tags and favourites are
 * process-wide shared objects, so each test fills them in SetUp before it opens the search
 * service. The later tests cover selections, counts, failures, locks and page faults.
 */
#include "controller/SharedServices.h"
#include "database/AnalysisDataService.h"
#include "database/DatabaseSelectionTable.h"
#include "database/LocalDataService.h"
#include "database/LocalSearchService.h"
#include "database/SearchIndex.h"
#include "database/SearchPageRow.h"
#include "state/TagsModel.h"
#include "state/AudioLibraryItem.h"
#include "state/FavouritesModel.h"
#include "state/LibraryState.h"
#include "state/LocationFilterState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/VexaModel.h"
#include "support/AnalysisFixture.h"
#include "support/DatabaseTestHelpers.h"
#include "support/GeneratedLibrary.h"
#include "support/TestHelpers.h"
#include "support/LogCapture.h"
#include "platform/MainLog.h"
#include "support/ListServices.h"
#include "support/WriterHeldElsewhere.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace vexa
{
namespace
{
    // More than two pages of 1000, so an unfiltered result needs windows at 0, 1000 and 2000, the
    // last one only 600 rows long.
    constexpr int librarySize = 2600;

    // True while the thread sleeps (state S), as one waiting on a busy database does.
    bool isSleeping (pid_t threadId)
    {
        // The thread's name stands in parentheses before the state letter and may itself hold
        // spaces or brackets, so the text is cut at the last ") ". If the thread is gone the text
        // is empty and the answer is false.
        const auto stat = juce::File ("/proc/self/task/" + juce::String (threadId) + "/stat").loadFileAsString();
        return stat.fromLastOccurrenceOf (") ", false, false).startsWith ("S");
    }

    constexpr int pageSize = 1000;

    // One plug-in instance's search over a generated library on a real database.
    struct LocalSearchServiceTest : ::testing::Test
    {
        // Members are built in this order and destroyed in reverse: the folder comes before the
        // database file and library placed in it, and the list, selection and model before the
        // service that refers to them. Keep that order when adding one.
        juce::SharedResourcePointer<MainLog> mainLog;
        juce::SharedResourcePointer<LocalDataService> dataService;
        juce::SharedResourcePointer<LibraryState> libraryState;
        juce::SharedResourcePointer<TagsModel> tagsModel;
        juce::SharedResourcePointer<FavouritesModel> favourites;
        juce::SharedResourcePointer<SharedServices> services;
        test::TempFolder folder;
        juce::File databaseFile = folder / "vexa.db3";
        test::GeneratedLibrary library { folder.get(), librarySize };
        std::map<int, TagNode::Ptr> tags;

        DatabaseSelectionTable selectionTable { *dataService };
        test::ListServices listServices;
        SampleListModel list { *listServices.log, *listServices.library, *listServices.favourites };
        MultipleSelectionModel selection { *tagsModel, selectionTable };
        VexaModel model { services->getModelServices(), &list, &selection };
        LocalSearchService service { model, list, *tagsModel, *favourites, *libraryState, *mainLog };

        void SetUp() override
        {
            // Opening comes first, and a failure ends SetUp here, before any rows are written.
            ASSERT_TRUE (dataService->open (databaseFile, true));
            {
                // A separate connection writes the rows, and the block closes it before the
                // services read them.
                auto db = test::openDirectly (databaseFile);
                library.writeTo (db);
            }
            // Called for its effect: the sources it reads turn up in the shared library state,
            // which the next line checks. The returned value is not needed.
            dataService->sources().getAllFileSources();
            ASSERT_EQ (libraryState->getSources().size(), 3u);
            libraryState->setTotalFileCount (librarySize);

            // Tag 0 is the one that files without tags of their own are expected to carry.
            tagsModel->createTag (0, "Untagged", -1, 0, TagNode::standardTag, 0);
            // Each tag gets the generator's own count for it, and the map keeps the nodes by id so
            // that filters and queries can name them.
            for (int id = test::GeneratedLibrary::firstTagId; id < test::GeneratedLibrary::firstTagId + test::GeneratedLibrary::numTags; ++id)
                tags[id] = tagsModel->createTag (id, "Tag " + juce::String (id), -1, library.countWithTag (id), TagNode::standardTag, id);

            // The favourites model is filled from the same flags that the tests later compare with
            // each item's isFavourite.
            for (const auto& f : library.files)
                if (f.favourite)
                    favourites->add (f.id, false);

            model.createFreshState();
            service.open (databaseFile);
        }

        // Every row of the current result, window by window as the table scrolls.
        std::vector<int> scrollThrough()
        {
            std::vector<int> ids;
            // The size is read once, so the loop covers the result as it stood at the start. The
            // list should already hold the window from row 0, as it does after a search for row 0.
            const int total = list.getTotalSize();

            for (int start = 0; start < total; start += pageSize)
            {
                // The search has loaded the first window, so only later ones are asked for. With
                // 2600 rows that means loads at 1000 and 2000.
                if (start > 0)
                    service.loadWindow (start, pageSize);

                for (int row = start; row < std::min (total, start + pageSize); ++row)
                {
                    auto item = list.getItem (row);
                    // A row with no item becomes -2, which no file id equals, so a gap shows up as
                    // a difference in the comparison rather than as a null access.
                    ids.push_back (item != nullptr ? item->getListId() : -2);
                }
            }

            return ids;
        }

        // The reference result: the generator applies the model's current query and selection to
        // its own records, without going through the search service. Call it while the model still
        // holds the filters of the search it is compared with.
        std::vector<int> expected()
        {
            return library.expectedIds (model.buildSearchQuery (false), selection.getSelectedIds().toStdSet());
        }

        // Ids start at 1 and follow the order of the vector, so id 1 is element 0. There is no
        // range check: pass only ids of the generated library.
        const test::GeneratedLibrary::File& fileOf (int id) const { return library.files[(size_t) id - 1]; }
    };

    struct Case
    {
        // Printed with each failed check, to tell which filter of the loop it belongs to.
        const char* name;
        // Changes only what its filter needs, so the caller must clear the model first or the
        // filters of earlier cases add up.
        std::function<void (LocalSearchServiceTest&)> set;
    };

    // The filters each search test runs through.
    std::vector<Case> filterCases()
    {
        return {
            { "everything", [] (auto&) {} },
            { "text", [] (auto& t) { t.model.setSearchText ("\"Kick.\""); } },
            { "tags, any", [] (auto& t) { t.model.toggleSearchTag (t.tags[3], true); t.model.toggleSearchTag (t.tags[7], true); } },
            { "tags, all", [] (auto& t)
              {
                  // Switches from matching any of the chosen tags to matching all of them. The
                  // case before this one leaves the mode as the reset left it.
                  t.model.getSearchFilterState()->searchMode = true;
                  for (int id : { 2, 3, 4 })
                      t.model.toggleSearchTag (t.tags[id], true);
              } },
            { "keys", [] (auto& t) { t.model.toggleSearchTag (t.tagsModel->getKeyTag (5), true); t.model.toggleSearchTag (t.tagsModel->getKeyTag (10), true); } },
            { "loops", [] (auto& t) { t.model.logLoopState (2); } },
            { "one-shots", [] (auto& t) { t.model.logLoopState (1); } },
            { "favourites", [] (auto& t) { t.model.toggleOnlyShowFavourites(); } },
            { "recent", [] (auto& t) { t.model.getSearchFilterState()->showRecentFiles = true; t.model.setSearchText ("ignored"); } },
            { "hide duplicates", [] (auto& t) { t.model.getSearchFilterState()->hideDuplicates = true; } },
            { "folder", [] (auto& t)
              {
                  t.model.getLocationFilterState()->selectFolder (t.library.folderPaths.at (2), 1, { 2, 3 }, { 2, 1 });
              } },
            { "store pack", [] (auto& t) { t.model.getLocationFilterState()->selectPack (test::GeneratedLibrary::packSourceId); } },
            { "sorted by tempo, descending", [] (auto& t)
              {
                  t.model.getSearchFilterState()->sortColumn = SearchQuery::sortByTypeAndTempo;
                  t.model.getSearchFilterState()->sortAscending = false;
              } },
        };
    }
}

// Each filter is searched on the message thread, and the count, the order and the rows are all
// held against the generator's answer.
TEST_F (LocalSearchServiceTest, EachFilterGivesSortedPagedRowsWhoseCountIsTheRowsScrolledThrough)
{
    for (const auto& c : filterCases())
    {
        // Both calls are needed between cases, so that nothing set by the last filter narrows the
        // next one.
        model.clearSearch();
        model.getSearchFilterState()->reset();
        c.set (*this);

        service.getMatchingSamples (0, true, false);
        const auto want = expected();
        const auto rows = scrollThrough();

        // The count is checked on its own because scrollThrough reads just as many rows as the
        // list claims: a count that is too small would cut the rows short.
        EXPECT_EQ (list.getTotalSize(), (int) want.size()) << c.name;
        EXPECT_EQ (rows, want) << c.name;
        // A filter that matches nothing would let an empty list pass, so each case must find at
        // least one file.
        EXPECT_FALSE (want.empty()) << c.name;

        // Logged out: samples only in the store never show (recent files are
        // whatever was selected last).
        if (! model.isShowingRecentFiles())
        {
            for (auto id : rows)
                EXPECT_NE (fileOf (id).status, test::GeneratedLibrary::notDownloaded) << c.name;
        }
    }
}

TEST_F (LocalSearchServiceTest, ItemsCarryTheirTagsAndStoredValues)
{
    service.getMatchingSamples (0, true, false);

    // The first 50 rows lie in the window the search has loaded, so no scrolling is needed.
    for (int row = 0; row < 50; ++row)
    {
        auto item = list.getItem (row);
        ASSERT_NE (item, nullptr);
        const auto& f = fileOf (item->getListId());

        std::vector<int> itemTags;
        for (auto& t : item->getTags())
            itemTags.push_back (t->getId());

        // A file without tags shows the single tag 0 instead of an empty list. The order of the
        // tags counts too, since vectors are compared.
        EXPECT_EQ (itemTags, f.tags.empty() ? std::vector<int> { 0 } : f.tags) << f.id;
        EXPECT_EQ (item->getName(), f.name);
        EXPECT_EQ (item->getFile(), library.absoluteFile (f));
        EXPECT_EQ (item->isFavourite(), f.favourite);
        EXPECT_EQ (item->isLoop(), f.loop);
        // Key and tempo are compared only for files that were generated with analysis values.
        if (f.hasMeta)
        {
            EXPECT_EQ (item->getKey(), f.key);
            EXPECT_EQ (item->getTempo(), f.tempo);
        }
    }
}

TEST_F (LocalSearchServiceTest, ScrollingReloadsAWindowWithoutCountingAgain)
{
    service.getMatchingSamples (1200, true, false);
    // The window is placed around the row asked for: 1200 less half a page of 500 gives 700, so
    // rows 700 to 1699 are loaded.
    EXPECT_EQ (list.getWindowRange(), std::make_pair (700, pageSize));
    const int total = list.getTotalSize();
    const auto want = expected();

    // Capturing starts after the first search, whose own count would otherwise be found in the
    // log.
    test::LogCapture log;
    service.loadWindow (1000, pageSize);
    // Rows 1100 to 1599 already lie within the window loaded just before. Row 1999 is still there
    // below, so this request does not shrink the window.
    service.loadWindow (1100, 500);

    EXPECT_EQ (list.getTotalSize(), total);
    EXPECT_FALSE (log.contains ("counting matching files"));
    EXPECT_EQ (log.text().upToLastOccurrenceOf ("Search Took", false, false).isNotEmpty(), true);
    // The first and last rows of the window from 1000, which catch a shift by one at either end.
    EXPECT_EQ (list.getItem (1000)->getListId(), want[1000]);
    EXPECT_EQ (list.getItem (1999)->getListId(), want[1999]);
}

// A library large enough that SQL takes long, with no index to answer: the
// search is answered off the message thread. The list keeps what it showed
// until the answer comes, and then shows what the search made on the message
// thread shows: the count, every row, the result's tags and keys.
TEST_F (LocalSearchServiceTest, ASearchAnsweredOffTheMessageThreadShowsWhatOneOnItShows)
{
    // With the threshold at one file this library counts as large, so findMatchingSamples hands
    // the query to another thread.
    service.setAnswerOffThreadFromFiles (1);

    for (const auto& c : filterCases())
    {
        model.clearSearch();
        model.getSearchFilterState()->reset();
        // Empties the list first. A total that is still 0 after the real search is asked then
        // shows that the old result stays until the answer arrives.
        model.setSearchText ("zzzz-nothing-matches");
        service.getMatchingSamples (0, true, false);
        ASSERT_EQ (list.getTotalSize(), 0) << c.name;

        // The text goes before the filter is set, because some cases set a text of their own.
        model.setSearchText ({});
        c.set (*this);
        service.findMatchingSamples (0, true, false);
        EXPECT_TRUE (service.isAnswerPending()) << c.name;
        EXPECT_EQ (list.getTotalSize(), 0) << c.name;

        // The answer reaches the list through the message loop, so the test has to run the loop
        // and not merely wait.
        ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! service.isAnswerPending(); })) << c.name;
        // Everything the answer produced is kept here, because the same search made on the message
        // thread below replaces it.
        const int total = list.getTotalSize();
        const auto rows = scrollThrough();
        const auto tagIds = model.getResultTagIds();
        const auto keys = model.getResultKeys();

        service.getMatchingSamples (0, true, false);
        EXPECT_EQ (total, list.getTotalSize()) << c.name;
        EXPECT_EQ (rows, scrollThrough()) << c.name;
        EXPECT_EQ (rows, expected()) << c.name;
        EXPECT_EQ (tagIds, model.getResultTagIds()) << c.name;
        EXPECT_EQ (keys, model.getResultKeys()) << c.name;
    }
}

// Keystrokes in turn: only the latest is shown; scrolling the list meanwhile
// changes nothing; a search on the message thread makes the one out never shown.
TEST_F (LocalSearchServiceTest, OnlyTheLatestSearchAskedOffTheMessageThreadIsShown)
{
    service.setAnswerOffThreadFromFiles (1);
    service.getMatchingSamples (0, true, false);
    const auto everything = list.getTotalSize();

    test::LogCapture log;
    // The loop does not run between the three searches, so the first two are overtaken before
    // either answer can be shown.
    for (const auto* text : { "kick", "snare", "hat" })
    {
        model.setSearchText (text);
        service.findMatchingSamples (0, true, false);
    }

    // Scrolling to row 1200 would normally move the window. While an answer is out the list must
    // keep its window at 0 and its old total.
    service.loadWindow (1200, pageSize);
    EXPECT_EQ (list.getWindowRange(), std::make_pair (0, pageSize));
    EXPECT_EQ (list.getTotalSize(), everything);

    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! service.isAnswerPending(); }));
    // Lets messages still queued by the overtaken searches arrive, so that a late answer would be
    // seen in the checks below.
    test::flushMessages();
    EXPECT_EQ (scrollThrough(), expected());
    // One answer shown, the last.
    const auto text = log.text();
    // Finding the text at the same position from both ends means it was logged no more than once.
    EXPECT_EQ (text.indexOf ("RunQuery Got"), text.lastIndexOf ("RunQuery Got"));

    model.setSearchText ("kick");
    // This search is still out when the next one is answered directly, so its answer arrives for a
    // text that is no longer current.
    service.findMatchingSamples (0, true, false);
    model.setSearchText ("snare");
    service.getMatchingSamples (0, true, false);
    const auto snare = scrollThrough();
    EXPECT_EQ (snare, expected());

    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! service.isAnswerPending(); }));
    test::flushMessages();
    EXPECT_EQ (scrollThrough(), snare);
}

// An index that becomes ready while SQL's answer is out answers in its place.
TEST_F (LocalSearchServiceTest, AnIndexReadyWhileTheSqlAnswerIsOutAnswersInItsPlace)
{
    auto& index = dataService->getSearchIndex();
    service.useSearchIndex (index);
    service.setAnswerOffThreadFromFiles (1);
    // Without a running index the search below has to go to SQL.
    index.stop();

    model.setSearchText ("snare");
    service.findMatchingSamples (0, true, false);
    ASSERT_TRUE (service.isAnswerPending());

    // The answer waits for the message loop: the index is ready before it comes.
    index.start (databaseFile);
    // Sleeps instead of running the message loop, since running it could deliver the SQL answer
    // before the index is complete.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) test::generousWaitMs;
    while (! index.isComplete() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (1);
    ASSERT_TRUE (index.isComplete());

    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! service.isAnswerPending(); }));
    EXPECT_TRUE (service.lastAnsweredByIndex());
    EXPECT_EQ (list.getTotalSize(), (int) expected().size());
    EXPECT_EQ (scrollThrough(), expected());
}

// A search asked while the index loads waits for its first stage rather
// than read the library beside it, and that stage answers; once no load is
// under way, SQL answers at once.
TEST_F (LocalSearchServiceTest, ASearchAskedWhileTheIndexLoadsWaitsForItsFirstStageAndIsAnsweredByIt)
{
    auto& index = dataService->getSearchIndex();
    service.useSearchIndex (index);
    service.setAnswerOffThreadFromFiles (1);
    index.stop();

    // Taken before the index starts, so that its load is held up and the search finds it still
    // under way.
    test::WriterHeldElsewhere writer (*dataService);
    index.start (databaseFile);
    model.setSearchText ("snare");
    service.findMatchingSamples (0, true, false);
    ASSERT_TRUE (service.isAnswerPending());

    // SQL answers this library in a few milliseconds.
    EXPECT_FALSE (test::runMessageLoopUntil ([this] { return ! service.isAnswerPending(); }, 400));
    EXPECT_FALSE (index.isReady());

    // With the writer free the load can reach its first stage, and the waiting search is answered
    // from it.
    writer.release();
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! service.isAnswerPending(); }));
    EXPECT_TRUE (service.lastAnsweredByIndex());
    EXPECT_EQ (scrollThrough(), expected());

    // No load is under way any more, so the same kind of search must now come back from SQL
    // without the index.
    index.stop();
    model.setSearchText ("kick");
    service.findMatchingSamples (0, true, false);
    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! service.isAnswerPending(); }, 2000));
    EXPECT_FALSE (service.lastAnsweredByIndex());
    EXPECT_EQ (scrollThrough(), expected());
}

// Analysis results written between keys are read into the index in a turn
// of the loop of their own: the next key's search has nothing to read again.
TEST_F (LocalSearchServiceTest, AnalysisResultsWrittenBetweenKeysAreReadIntoTheIndexBeforeTheNextKey)
{
    auto& index = dataService->getSearchIndex();
    service.useSearchIndex (index);
    // The index must have loaded and taken in all earlier changes, or the version read below could
    // move for another reason.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return index.isReady() && index.isTakenIn(); }));

    AnalysisDataService analysis { *dataService, *libraryState, *mainLog };
    test::FakeAnalysisWorker worker;
    analysis.open (databaseFile, false);
    ASSERT_TRUE (analysis.isOpen());
    analysis.setAnalyser (&worker);
    worker.addChangeListener (&analysis);
    // Gives the service the analysis writer, so that it can hold writes back after an answer.
    service.holdWritesAfterAnswers (&analysis);

    model.setSearchText ("snare");
    service.getMatchingSamples (0, true, false);
    // The search before the writes has to come from the index, as the test is about keeping that
    // index current between two keys.
    ASSERT_TRUE (service.lastAnsweredByIndex());

    const auto before = index.getVersion();
    std::vector<AnalysisResult> results;
    for (int id = 1; id <= 40; ++id)
        results.push_back (test::AnalysisFixture::resultFor (id, fileOf (id).sourceId, 97.0, 4));
    worker.deliver (results);
    // Asks the database itself: the results count as written once all 40 files have the new
    // length.
    const auto written = [&] { return test::queryText (databaseFile, "SELECT count(*) FROM files WHERE id <= 40 AND length = 2000.5") == "40"; };
    ASSERT_TRUE (test::runMessageLoopUntil (written));
    // The condition is never true, so this just runs the loop for 50 ms and gives the index its
    // own turn to read the results.
    test::runMessageLoopUntil ([] { return false; }, 50);
    const auto caughtUp = index.getVersion();
    EXPECT_NE (caughtUp, before) << "the written results wait for the next search";

    service.getMatchingSamples (0, true, false);
    EXPECT_TRUE (service.lastAnsweredByIndex());
    // An unchanged version means that the search found the index up to date and did no reading of
    // its own.
    EXPECT_EQ (index.getVersion(), caughtUp) << "the key's search read the written results again";
    EXPECT_EQ (scrollThrough(), expected());

    // The service is a fixture member and outlives the local analysis object, so its pointer is
    // cleared before that object goes.
    service.holdWritesAfterAnswers (nullptr);
    worker.removeChangeListener (&analysis);
    analysis.stopTimer();
    analysis.close();
}

// While a newer search's answer is out the list still shows the result before
// it: "select all" and a range of rows select what is shown, and the answer,
// when it comes, keeps the selection within its own result as any search does.
TEST_F (LocalSearchServiceTest, SelectingWhileAnAnswerIsOutSelectsTheRowsShown)
{
    service.setAnswerOffThreadFromFiles (1);
    service.getMatchingSamples (0, true, false);
    const auto shown = expected();
    // More rows than one window holds, so selecting all has to reach rows that are not loaded.
    ASSERT_GT (shown.size(), 1000u);

    model.setSearchText ("snare");
    service.findMatchingSamples (0, true, false);
    ASSERT_TRUE (service.isAnswerPending());

    service.selectAllMatching();
    EXPECT_EQ (selection.getSelectedIds().toStdSet(), std::set<int> (shown.begin(), shown.end()));

    selection.clear();
    service.addRowsToSelection (5, 14);
    // Both ends of the row range count: rows 5 to 14 are ten files, hence the iterator end at 15.
    const std::set<int> range (shown.begin() + 5, shown.begin() + 15);
    EXPECT_EQ (selection.getSelectedIds().toStdSet(), range);
    ASSERT_TRUE (service.isAnswerPending());

    ASSERT_TRUE (test::runMessageLoopUntil ([this] { return ! service.isAnswerPending(); }));
    test::flushMessages();
    const auto snare = expected();
    ASSERT_EQ (scrollThrough(), snare);
    // Once the answer is in, what stays selected is the overlap of the ten chosen files and the
    // new result.
    std::set<int> kept;
    for (auto id : snare)
        if (range.count (id) > 0)
            kept.insert (id);
    EXPECT_EQ (selection.getSelectedIds().toStdSet(), kept);
}

// Selecting all, filling the table from the query and then searching within the selection must
// agree on the same set of files.
TEST_F (LocalSearchServiceTest, SelectingAllOfALargeResultGoesThroughTheSelectionTable)
{
    service.getMatchingSamples (0, true, false);
    const auto all = expected();
    ASSERT_GT (all.size(), 1000u);

    service.selectAllMatching();
    EXPECT_EQ (selection.getSelectedIds().toStdSet(), std::set<int> (all.begin(), all.end()));
    selection.fillTempTableFromQuery (model.buildSearchQuery (false));
    EXPECT_FALSE (selection.needsTableSync());
    // The selection may hold a whole result as a flag or as single ids, so either form is
    // accepted.
    EXPECT_TRUE (selection.isEverythingSelected() || selection.getNumSelected() == (int) all.size());

    // Show only the selection, narrowed by a text; both go through the table.
    model.getSearchFilterState()->onlyShowMultiselected = true;
    model.setSearchText ("snare");
    service.getMatchingSamples (0, true, false);
    const auto query = model.buildSearchQuery (false);
    // The query names the selection's table and carries no ids of its own.
    EXPECT_TRUE (query.selectedIds.empty());
    EXPECT_EQ (query.tempTableName, selection.getTempTableName());
    EXPECT_TRUE (service.isShowingSelection());

    const auto want = expected();
    EXPECT_EQ (scrollThrough(), want);
    EXPECT_EQ (list.getTotalSize(), (int) want.size());
}

TEST_F (LocalSearchServiceTest, ALargeSelectionIsWrittenToItsTableByTheSearchNotByBuildingTheQuery)
{
    std::set<int> ids;
    // Every second id from 1: for a threshold of N these are 1, 3 and so on up to 2N - 1, which
    // makes exactly N ids, enough for the table.
    for (int id = 1; id <= 2 * MultipleSelectionModel::tableThreshold; id += 2)
        ids.insert (id);

    selection.replaceSelection (FileIdSet (ids));
    model.getSearchFilterState()->onlyShowMultiselected = true;

    const auto query = model.buildSearchQuery (false);
    EXPECT_EQ (query.tempTableName, selection.getTempTableName());
    // Building the query names the table but leaves it unwritten, so building one alone costs no
    // database write.
    EXPECT_TRUE (selection.needsTableSync());

    service.getMatchingSamples (0, true, false);
    EXPECT_FALSE (selection.needsTableSync());
    // Counted over a separate connection, so the rows are really in the database file and not just
    // marked as written.
    EXPECT_EQ (test::queryText (databaseFile, ("SELECT count(*) FROM `" + selection.getTempTableName() + "`").toStdString()),
               std::to_string (ids.size()));

    const auto want = expected();
    EXPECT_FALSE (want.empty());
    EXPECT_EQ (scrollThrough(), want);
}

TEST_F (LocalSearchServiceTest, ASelectionLosesTheFilesThatLeaveTheResult)
{
    service.getMatchingSamples (0, true, false);
    selection.replaceSelection ({ 1, 2, 3, 4, 5, 6 });
    // The name of file 2 without its extension, a text that keeps this file in the result but
    // drops others of the six.
    model.setSearchText (fileOf (2).name.upToLastOccurrenceOf (".", false, false));
    service.getMatchingSamples (0, true, false);

    // The result must fit in one window, since the loop below treats the loaded ids as the whole
    // result.
    ASSERT_LE (list.getTotalSize(), 1000);
    for (auto id : selection.getSelectedIds())
        EXPECT_TRUE (list.getLoadedIds().count (id) > 0);
    EXPECT_TRUE (selection.getSelectedIds().count (2) > 0);
    EXPECT_LT (selection.getNumSelected(), 6);
}

// Counts for simple queries are compared with the generator's totals, then a further condition is
// added to see that the count still agrees.
TEST_F (LocalSearchServiceTest, ACountShortcutAgreesWithTheDatabase)
{
    SearchQuery single;
    single.tags = { tags[5] };
    EXPECT_EQ (service.countMatches (single), library.countWithTag (5));

    SearchQuery pack;
    pack.locationFiltered = pack.packFiltered = true;
    pack.sourceIds = { test::GeneratedLibrary::packSourceId };
    EXPECT_EQ (service.countMatches (pack), library.fileCountOf (test::GeneratedLibrary::packSourceId));
    EXPECT_EQ (service.countMatches (SearchQuery()), librarySize);

    // The same pack with one more filter: its plain file total no longer answers the question, so
    // the expected number comes from the generator's filter.
    pack.notDownloadedOnly = true;
    EXPECT_EQ (service.countMatches (pack), (int) library.expectedIds (pack).size());
    EXPECT_EQ (service.countTaggedFiles(), librarySize);
}

TEST_F (LocalSearchServiceTest, ALoggedOutCountFollowsChangesMadeBetweenSearches)
{
    SearchQuery loggedOut;
    loggedOut.notLoggedIn = true;
    const int before = service.countMatches (loggedOut);
    EXPECT_EQ (before, (int) library.expectedIds (loggedOut).size());
    // Asking again with nothing changed must give the same number.
    EXPECT_EQ (service.countMatches (loggedOut), before);

    auto db = test::openDirectly (databaseFile);
    // Written behind the service's back, with an id beyond the generated ones. The file has no row
    // in files yet and counts as one more.
    db.exec ("INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, length, loop, tag_hash) "
             "VALUES (99999, 0, '.', 'new.wav', 1, 100, 0, 0)");
    EXPECT_EQ (service.countMatches (loggedOut), before + 1);

    // The row with status 5 takes the same file out of the logged-out count again, so the total
    // returns to where it began. A count remembered from the last call would miss both changes.
    db.exec ("INSERT INTO files (id, hash, path, status, source_id, name) VALUES (99999, '', '.', 5, 1, 'new.wav')");
    EXPECT_EQ (service.countMatches (loggedOut), before);
}

TEST_F (LocalSearchServiceTest, AFailedSearchLeavesThePreviousResultInPlace)
{
    // Starts away from the top, so that a failed search for row 0 that moved the window would be
    // noticed.
    service.getMatchingSamples (1500, true, false);
    const auto window = list.getWindowRange();
    const int total = list.getTotalSize();
    const int first = list.getItem (window.first)->getListId();

    // Without this table the search query fails in SQLite. The temporary connection closes at the
    // end of the statement.
    test::openDirectly (databaseFile).exec ("ALTER TABLE file_tags RENAME TO file_tags_away");
    test::LogCapture log;

    model.setSearchText ("kick");
    service.getMatchingSamples (0, true, false);

    EXPECT_TRUE (log.contains ("LocalSearchService:: Exception search for files with tag : "));
    EXPECT_EQ (list.getTotalSize(), total);
    EXPECT_EQ (list.getWindowRange(), window);
    EXPECT_EQ (list.getItem (window.first)->getListId(), first);

    // The text is still set, so once the table is back the same search succeeds and shows that the
    // failure left nothing stuck.
    test::openDirectly (databaseFile).exec ("ALTER TABLE file_tags_away RENAME TO file_tags");
    service.getMatchingSamples (0, true, false);
    EXPECT_EQ (scrollThrough(), expected());
}

TEST_F (LocalSearchServiceTest, ASearchWaitsOutABriefLockInsteadOfFailing)
{
    // Another connection holds the file to itself for a moment, as a writer
    // resetting its journal does.
    dataService->close();
    // Both services let go of the file first, since the exclusive lock below cannot be taken while
    // other connections use it.
    service.close();

    auto locker = std::make_unique<SQLite::Database> (databaseFile.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);
    // In this mode SQLite keeps its file lock after COMMIT, so the lock goes only when the
    // connection is closed as well.
    locker->exec ("PRAGMA locking_mode=EXCLUSIVE");
    locker->exec ("BEGIN EXCLUSIVE");
    locker->exec ("UPDATE appmeta SET value = value WHERE name = 'dbversion'");

    // The lock goes once the search sleeps in its wait for it, not after a guess.
    const auto searchThread = (pid_t) syscall (SYS_gettid);
    std::atomic<bool> searching { false };
    bool waitedOnLock = false;

    juce::String releaseError;
    std::thread release ([&locker, &releaseError, &searching, &waitedOnLock, searchThread]
                         {
        // Sleeps count only once the search has begun. The wait has a limit, so the lock is
        // released even if the search never sleeps.
        waitedOnLock = test::waitUntil ([&] { return searching.load() && isSleeping (searchThread); }, test::generousWaitMs);

        // An exception leaving a thread function ends the process, so the message is kept and
        // checked after the join.
        try
        {
            locker->exec ("COMMIT");
            locker.reset();
        }
        catch (const std::exception& e)
        {
            releaseError = e.what();
        } });

    test::LogCapture log;
    juce::String searchError;
    // The exception is caught so that join is reached: destroying a thread that is still joinable
    // ends the process.
    try
    {
        searching = true;
        service.open (databaseFile);
        service.getMatchingSamples (0, true, false);
    }
    catch (const std::exception& e)
    {
        searchError = e.what();
    }
    // After the join the results written by the other thread can be read without a lock.
    release.join();

    // Shows that the search really met the lock; without this the test could pass with no waiting
    // at all.
    EXPECT_TRUE (waitedOnLock);
    EXPECT_EQ (releaseError, "");
    EXPECT_EQ (searchError, "");

    EXPECT_FALSE (log.contains ("Exception")) << log.text();
    EXPECT_EQ (scrollThrough(), expected());
}

TEST_F (LocalSearchServiceTest, AnyTypedTextIsCleanedAndNeverAnSqlError)
{
    // Quotes, LIKE wildcards, a backslash and pieces of SQL, then very long texts. The second long
    // one has 10000 characters of two bytes each, so its length in bytes differs from its length
    // in characters.
    const juce::String texts[] = {
        "\"quoted\" 'single'", "100%", "_", "back\\slash", "'; DROP TABLE files; --", "SELECT * FROM files",
        juce::String::repeatedString ("x", 10000),
        juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xbc")), 10000),
        juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f")),
    };

    for (const auto& typed : texts)
    {
        test::LogCapture log;
        model.setSearchText (typed);
        service.getMatchingSamples (0, true, false);

        EXPECT_FALSE (log.contains ("Exception")) << typed.substring (0, 30);
        EXPECT_EQ (scrollThrough(), expected()) << typed.substring (0, 30);
    }

    // The texts that look like SQL statements must not have run: the files table still has all its
    // rows.
    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM files"), std::to_string (librarySize));
}

TEST_F (LocalSearchServiceTest, AnItemLoadsByIdWithOrWithoutAnalysis)
{
    for (int id : { 1, 2 })
    {
        const auto& f = fileOf (id);
        // The test relies on file 1 having no analysis values and file 2 having them, so a change
        // in the generator stops it here.
        ASSERT_EQ (f.hasMeta, id == 2);

        auto item = service.getItem (id);
        ASSERT_NE (item, nullptr) << id;
        EXPECT_EQ (item->getName(), f.name);
        EXPECT_EQ (item->getFile(), library.absoluteFile (f));
        EXPECT_EQ (item->getTags().size(), f.tags.empty() ? 1u : f.tags.size());
        // Asking twice gives the same object, not an equal copy.
        EXPECT_EQ (service.getItem (id), item);
    }

    EXPECT_EQ (service.getItem (999999), nullptr);
}

// Each key's search puts a window of a thousand rows in the list. Their room
// is the last window's, not pages mapped and faulted in afresh at each key,
// which waits on the process's memory map while other threads fault pages.
TEST_F (LocalSearchServiceTest, KeysOneAfterAnotherPutTheirWindowsInTheRoomOfTheLastOne)
{
    auto& index = dataService->getSearchIndex();
    service.useSearchIndex (index);
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return index.isReady() && index.isTakenIn(); }));

    const auto pageFaults = []
    {
        // Counts the minor faults of the calling thread alone, so the work of other threads does
        // not enter the number.
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    };
    const auto search = [this] (int round)
    {
        // The order flips each round, so each search puts different rows into the window instead
        // of repeating the last one.
        model.getSearchFilterState()->sortAscending = round % 2 == 0;
        service.getMatchingSamples (0, true, false);
        ASSERT_TRUE (service.lastAnsweredByIndex());
        ASSERT_GT (list.getTotalSize(), 2 * pageSize);
    };
    // The first rounds may take fresh memory, so they run before counting begins.
    for (int round = 0; round < 4; ++round)
        search (round);

    const auto before = pageFaults();
    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round)
        search (round);
    const auto faults = pageFaults() - before;

    // A thousand rows fill some 60 pages.
    static_assert (pageSize * sizeof (SearchPageRow) > 50 * 4096);
    // The limit is 200 faults for 20 searches. Faulting in some 60 pages afresh each time would
    // give about 1200.
    EXPECT_LT (faults, rounds * 10) << "pages faulted in by " << rounds << " searches";
}

} // namespace vexa
