#pragma once

#include "database/SearchIndexEvaluator.h"

namespace vexa
{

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

    // Reads the whole library; errors reach the caller. A library holding
    // values the index can't compare as the database does is left unanswerable.
    void load (SQLite::Database& database);

    // Reads these files again: new, changed or gone. Errors reach the caller.
    void refresh (SQLite::Database& database, const std::vector<int>& fileIds);
};

} // namespace vexa
