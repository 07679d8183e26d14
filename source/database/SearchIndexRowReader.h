#pragma once

#include "platform/PageAllocator.h"

#include <SQLiteCpp/Database.h>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexa
{

// Reads a table for the search index's loader in runs of row ids, on threads
// of its own, each with its own read-only connection (the write-ahead log lets
// readers run side by side), and hands the rows over in table order: the
// loader's own work then runs beside SQLite's. Without helper threads (or for
// a database with no file) the caller's connection reads every run. Only a
// few runs are held at once, so its memory stays small whatever the table.
// Each run is read in one snapshot; runs read by different connections may
// come from different ones (see isFromOneSnapshot).
class SearchIndexRowReader
{
public:
    // One value of a row as SQLite gave it: its type, its number, and its
    // text for the columns read as text.
    struct Value
    {
        int type = SQLITE_NULL;
        int64_t integer = 0;
        double real = 0.0;
        const char* text = "";
        int bytes = 0;

        int getType() const noexcept { return type; }
        bool isNull() const noexcept { return type == SQLITE_NULL; }
        int64_t getInt64() const noexcept { return integer; }
        int getInt() const noexcept { return (int) integer; }
        double getDouble() const noexcept { return real; }
        const char* getText() const noexcept { return text; }
        int getBytes() const noexcept { return bytes; }
    };

    // columns: what is read of each row of the table (whose row id is named
    // id), at most maxColumns; textColumns: a bit per column whose text the
    // loader reads. Cancelling makes forEachRow throw. varyingColumns > 1: a
    // row whose first column and every column from varyingColumns on hold
    // what the row before it held is handed over as a repeat (see
    // repeatsRowBefore); 0 hands every row over whole.
    SearchIndexRowReader (SQLite::Database& database, const std::string& columns, const std::string& table,
                          uint32_t textColumns, int helperThreads, const std::atomic<bool>& cancel,
                          int64_t rowsPerRun = 2048, int varyingColumns = 0);
    ~SearchIndexRowReader();

    static constexpr int maxColumns = 16;

    // Calls row for each row in table order with the row's values, and
    // runStarts at the first row of each run.
    void forEachRow (const std::function<void (const Value*)>& row, const std::function<void()>& runStarts = {});

    // In forEachRow's row: whether this row repeats the one before it, every
    // column but the varying ones alike (same type and bytes). Its values past
    // the varying ones are then the row before's, so they read the same.
    bool repeatsRowBefore() const noexcept { return repeat; }

    // Whether every row handed over came from one connection's snapshot.
    bool isFromOneSnapshot() const noexcept { return oneSnapshot; }


private:
    struct Run
    {
        int64_t index = -1;
        bool ready = false;
        // A run of a large table outgrows the heap's threshold for blocks of
        // their own; from the heap, each block freed would raise it for every
        // thread, and a helper's arena would keep the run's room resident.
        PagedString bytes;
        // Each row's first byte, its top bit set for a repeat.
        std::vector<uint32_t> rowStarts;
    };

    void readRun (sqlite3_stmt* statement, int64_t index, Run& run) const;
    void work();
    void stopHelpers();

    SQLite::Database& database;
    std::string sql;
    uint32_t textColumns;
    int helpers;
    const std::atomic<bool>& cancel;
    int numColumns = 0;
    int64_t rowsPerRun = 2048;
    int varying = 0;
    bool repeat = false;
    int64_t firstId = 0, numRuns = 0;
    bool oneSnapshot = true;

    std::mutex lock;
    std::condition_variable changed;
    std::vector<Run> runs;          // a ring of the runs being read or waiting
    int64_t nextToRead = 0, nextToHand = 0;
    bool failed = false, stopping = false;
    std::string failure;
    std::vector<std::thread> threads;
};

} // namespace vexa
