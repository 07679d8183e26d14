/*
 * Gives tests a temporary database with the analysis service open on it and a fake source of
 * results in place of the analyser. A test adds rows over its own direct connections and calls
 * deliver. The service, registered as a listener in SetUp, then takes the batch when the change
 * message reaches it, and the test reads the stored rows back with query. The fake's two lists are
 * shared state, so they are read and written only under its mutex.
 */
#pragma once

#include "database/AnalysisDataService.h"
#include "database/LocalDataService.h"
#include "support/DatabaseTestHelpers.h"
#include "support/FixtureRows.h"
#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <utility>

namespace vexa::test
{

// Stands in for the analysis worker: holds result lists that a test fills
// and announces like the worker does after a time slice.
class FakeAnalysisWorker : public AnalysisResultSource,
                           public juce::ChangeBroadcaster
{
public:
    // Replaces both lists rather than adding to them: results of an earlier call that were not yet
    // taken are lost, and leaving out the second argument empties the on-demand list.
    void deliver (std::vector<AnalysisResult> batch, std::vector<AnalysisResult> onDemandBatch = {})
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            results = std::move (batch);
            onDemand = std::move (onDemandBatch);
        }

        // Sent after the lock is released. Delivery is asynchronous on the message thread, and
        // calls in quick succession can merge into one callback, so a test has to run the message
        // loop.
        sendChangeMessage();
    }

    // The exchange leaves an empty list behind under the same lock, so a delivered result is taken
    // at most once.
    std::vector<AnalysisResult> takeResults() override { const std::lock_guard<std::mutex> l (mutex); return std::exchange (results, {}); }
    std::vector<AnalysisResult> takeOnDemandResults() override { const std::lock_guard<std::mutex> l (mutex); return std::exchange (onDemand, {}); }
    bool hasResults() override { const std::lock_guard<std::mutex> l (mutex); return ! results.empty(); }
    bool hasOnDemandResults() override { const std::lock_guard<std::mutex> l (mutex); return ! onDemand.empty(); }

private:
    std::mutex mutex;
    std::vector<AnalysisResult> results, onDemand;
};

// A real sample database with the analysis service open on it, the writer
// open on it, an empty library and a fake worker feeding results in.
class AnalysisFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once, so the service is opened only after the data
        // service has opened the file.
        ASSERT_TRUE (dataService->open (databaseFile, true));
        service.open (databaseFile, true);
        ASSERT_TRUE (service.isOpen());
        service.setAnalyser (&worker);
        worker.addChangeListener (&service);
    }

    void TearDown() override
    {
        // Unregistered first, so that a change message still pending can't reach the service while
        // it closes.
        worker.removeChangeListener (&service);
        service.stopTimer();
        service.close();
        dataService->close();
    }

    void addSource (int id, int status, int fileCount = 0)
    {
        const auto root = folder / ("Library" + juce::String (id));
        FixtureRows::Source row { root.getFileName(), root, status, fileCount, id, 0 };

        auto db = openDirectly (databaseFile);
        FixtureRows (db).addSource (row);
        // The service was built on this library object, so it gets the same id, folder and status
        // as the row.
        library.add (id, root, status, fileCount);
    }

    // A file as a scan leaves it: no hash, size or date yet, length unknown.
    void addFile (int id, int sourceId, int status = 1, int length = -1)
    {
        FixtureRows::File row;
        row.name = "file" + juce::String (id) + ".wav";
        row.sourceId = sourceId;
        row.path = "Kicks";
        row.status = status;
        row.id = id;
        row.length = length;

        auto db = openDirectly (databaseFile);
        FixtureRows (db).addUntaggedFile (row);
    }

    // Files 1 to count of a library, unanalysed, in one statement.
    void addFiles (int count, int sourceId)
    {
        // A count of 3 gives file1.wav to file3.wav. The recursion starts from row 1 whatever the
        // count, so count has to be at least 1.
        execute ("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string (count)
                 + ") INSERT INTO files (id, hash, path, status, timestamp, source_id, name, length, loop) "
                   "SELECT i, '', 'Kicks', 1, 0, " + std::to_string (sourceId) + ", 'file' || i || '.wav', -1, 0 FROM n");
    }

    void execute (const std::string& sql)
    {
        auto db = openDirectly (databaseFile);
        db.exec (sql);
    }

    std::string query (const std::string& sql) const { return queryText (databaseFile, sql); }

    static AnalysisResult resultFor (int fileId, int sourceId, double tempo = 120.0, int key = 3)
    {
        AnalysisResult result;
        result.fileId = fileId;
        result.sourceId = sourceId;
        result.length = 2000.5;
        result.loop = true;
        result.tempo = tempo;
        result.key = key;
        // The largest unsigned 64-bit value, which doesn't fit a signed 64-bit integer, so a lossy
        // conversion on the way to the database shows.
        result.hash = 18446744073709551615ull;
        result.fileSize = 4096;
        result.dateAdded = 1700000000000;
        result.peakLevel = 0.75;
        return result;
    }

    // The order of these members matters: databaseFile is built from folder, and service holds on
    // to the three objects declared before it, which therefore outlive it.
    TempFolder folder;
    juce::File databaseFile = folder / "vexa.db3";
    ScopedEmptyLibrary library;
    juce::SharedResourcePointer<MainLog> mainLog;
    juce::SharedResourcePointer<LocalDataService> dataService;
    AnalysisDataService service { *dataService, *library, *mainLog };
    FakeAnalysisWorker worker;
};

} // namespace vexa::test
