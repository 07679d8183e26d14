#pragma once

#include <juce_core/juce_core.h>

namespace SQLite
{
class Database;
}

namespace vexa
{

// Carries the rows SQLite can still read out of a damaged database (set
// aside, never written) into the fresh one that replaced it, table by table:
// each table the two share, by the columns they share, row by row; a row
// that is already there, or that the new schema refuses, is skipped, and a
// table read up to damage goes on past it where SQLite can find the next
// rows. Tables of full-text indexes are left out: the new database builds its
// own. Start-up thread, on the writer's connection, before anything else uses it.
class DatabaseRecovery
{
public:
    struct Outcome
    {
        int rows = 0;
        int tables = 0;         // tables rows came from
        int damagedTables = 0;  // tables whose reading met damage
    };

    static Outcome recover (SQLite::Database& target, const juce::File& damagedFile);

    // Attempts to read past damage in one table before the rest is given up:
    // one row further each time, four times further after each attempt that
    // found nothing.
    static constexpr int maxSkipsPerTable = 4096;
};

} // namespace vexa
