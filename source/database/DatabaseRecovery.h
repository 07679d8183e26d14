#pragma once

#include <juce_core/juce_core.h>

namespace SQLite
{
class Database;
}

namespace vexa
{

// Carries the rows SQLite can still read out of a damaged database (set
// aside, never opened: read from a private copy, where its journal is rolled
// back and its log taken in) into the fresh one that replaced it, table by
// table: each table the two share, by the columns they share, row by row. A
// row that is already there is skipped; one the new schema refuses is counted
// as left out. A table read up to damage goes on past it where SQLite can
// find the next rows, and each rowid it stepped over is then asked for alone.
// Tables of full-text indexes are left out: the new database builds its own.
// Start-up thread, on the writer's connection, before anything else uses it.
class DatabaseRecovery
{
public:
    struct Outcome
    {
        int rows = 0;
        int tables = 0;         // tables rows came from
        int damagedTables = 0;  // tables whose reading met damage
        int leftOut = 0;        // rows read that the new schema refused
    };

    static Outcome recover (SQLite::Database& target, const juce::File& damagedFile);

    // Walks of one table begun again past a damaged row (each walks the rows
    // before it again), and of those in a row that read nothing, each
    // starting four times further on, before the walk is given up for rowids.
    static constexpr int maxWalkRestarts = 64;
    static constexpr int maxStuckRestarts = 6;

    // Attempts to read past damage in one table before the rest is given up:
    // one row further each time, four times further after each attempt that
    // found nothing.
    static constexpr int maxSkipsPerTable = 4096;
    // Rowids stepped over by those attempts that are then asked for one by one.
    static constexpr juce::int64 maxProbesPerTable = 1 << 16;
    static constexpr juce::int64 probesBeyondLastRow = 4096;
};

} // namespace vexa
