#pragma once

#include "database/SearchIndexEvaluator.h"

#include <array>
#include <atomic>
#include <memory>

namespace vexa
{

class IndexRefreshReads;

// What the filters, counts, tag and key lists, sort orders and page rows of a
// search read of the library, held in memory (the column store), with the
// loader that fills it from the database. Answers a search the way the search
// SQL does: the same files, counted and ordered alike (the evaluator and the
// pager), with the same rows, tags and keys. What it doesn't hold of a row
// (links, an unusual content hash, settings beyond its table) is marked for
// the caller to read. One thread at a time (the loader, then the message
// thread).
class SearchIndexData : public SearchIndexEvaluator
{
public:
    using SearchIndexEvaluator::SearchIndexEvaluator;

    struct LoadOptions
    {
        // Threads that read beside the loader, each on a connection of its own.
        int helperThreads = 0;
        // Rows a thread reads at a time: few, so the runs waiting hold little.
        int64_t rowsPerRun = 2048;
        // When set, the load throws soon after.
        const std::atomic<bool>* cancel = nullptr;
    };

    // Reads the whole library; errors reach the caller. A library holding
    // values the index can't compare as the database does is left unanswerable.
    void load (SQLite::Database& database, const LoadOptions& options);
    void load (SQLite::Database& database) { load (database, LoadOptions()); }

    // The load in two stages, in one read transaction. The first reads the
    // names, folders, tags, files and the orders of what they hold: enough for
    // the searches that neither filter nor sort by analysis values. Then
    // restOf (same thread) sets aside what the rest needs, so the first stage
    // can be handed over; readRest fills that on the loader's thread while the
    // first stage answers and changes; completeWith takes it in on the thread
    // that owns the first stage, which must then read again every file changed
    // since the load began.
    void loadFirstStage (SQLite::Database& database, const LoadOptions& options);
    std::unique_ptr<SearchIndexData> restOf() const;
    void readRest (SQLite::Database& database, const LoadOptions& options);
    void completeWith (SearchIndexData& rest);
    // completeWith a part at a time, each about slotsAtOnce slots' work, so
    // that the thread owning the first stage can answer between parts: true
    // once it is all in. Until the last part nothing this index answers
    // changes; every file changed since the load began is read again after it.
    bool takeInPart (SearchIndexData& rest, size_t slotsAtOnce);
    // Whether the next part is the last: the one that changes what it answers.
    static bool hasOnlyLastPartLeft (const SearchIndexData& rest) noexcept { return rest.takeInPhase == lastPart; }

    // Whether the index answers this query as it holds now.
    bool canAnswerNow (const SearchQuery& query) const { return analysisHeld || ! needsAnalysis (query); }
    // Whether the query filters or sorts by an analysis value.
    static bool needsAnalysis (const SearchQuery& query);

    // Reads these files again: new, changed or gone, through the reads of the
    // connection in whose read transaction the caller is. Errors reach the caller.
    void refresh (IndexRefreshReads& reads, const std::vector<int>& fileIds);

private:
    // The rest of a staged load: how many slots the first stage held when it
    // was set aside (its columns are by file id).
    size_t slotsAtSplit = 0;
    // How far it has been taken in: the part under way, the next slot (or
    // order entry) of it, and the slots each filled part covered.
    static constexpr int lastPart = 7;
    int takeInPhase = 0;
    size_t takeInNext = 0;
    std::array<size_t, 5> takenSlots {};

    // Files whose rows were read in different snapshots: read again in one,
    // and left to SQL when their rows differ.
    void checkRowsAlike (SQLite::Database& database, const std::vector<int>& fileIds);
};

} // namespace vexa
