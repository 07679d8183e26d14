/*
 * Splits a table's id range into runs of equal width, packs the rows of each run into a byte
 * buffer and unpacks the buffers into values for the caller's callback. The constructor fixes the
 * range, the column count and the number of helpers. forEachRow then reads on the caller's
 * connection, or starts threads that fill a ring of runs which it empties in order. readRun and
 * the unpacking in forEachRow share one byte layout and have to change together. The counters,
 * flags and failure text are guarded by one mutex, and one condition variable wakes both sides.
 */
#include "database/SearchIndexRowReader.h"

#include "platform/ThreadHeapTopRelease.h"

#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <limits>
#include <stdexcept>

namespace vexa
{

namespace
{
    // Runs read ahead of the loader, per helper: enough to keep them busy
    // while it takes one, few enough to hold little.
    constexpr int64_t runsAheadPerHelper = 2;

    // Marks a repeat's start in a run.
    constexpr uint32_t repeatBit = 1u << 31;

    template <typename T>
    void append (PagedString& bytes, const T& value)
    {
        bytes.append (reinterpret_cast<const char*> (&value), sizeof (T));
    }

    // Copies the bytes out, as a value can start at any offset in a run and reading it through a
    // cast pointer could be misaligned. Moves p on to the next field.
    template <typename T>
    T take (const char*& p)
    {
        T value;
        std::memcpy (&value, p, sizeof (T));
        p += sizeof (T);
        return value;
    }

    // Finalizes the statement on every way out, an exception included. Declare it after its
    // connection, so that it goes before the connection closes.
    struct StatementHandle
    {
        sqlite3_stmt* statement = nullptr;
        ~StatementHandle() { sqlite3_finalize (statement); }
    };

    void prepare (sqlite3* db, const std::string& sql, StatementHandle& handle)
    {
        if (sqlite3_prepare_v2 (db, sql.c_str(), -1, &handle.statement, nullptr) != SQLITE_OK)
            throw SQLite::Exception (db);
    }
}

SearchIndexRowReader::SearchIndexRowReader (SQLite::Database& db, const std::string& columns, const std::string& table,
                                            uint32_t textColumnBits, int helperThreads, const std::atomic<bool>& cancelFlag,
                                            int64_t runRows, int varyingColumns)
    : database (db),
      sql ("SELECT " + columns + " FROM " + table + " WHERE id >= ?1 AND id < ?2 ORDER BY id"),
      textColumns (textColumnBits),
      helpers (std::max (0, helperThreads)),
      cancel (cancelFlag),
      rowsPerRun (std::max<int64_t> (runRows, 1)),
      varying (varyingColumns > 1 ? varyingColumns : 0)
{
    // Apart: together they would be read by a scan of the whole table.
    SQLite::Statement smallest (database, "SELECT min(id) FROM " + table);
    SQLite::Statement largest (database, "SELECT max(id) FROM " + table);
    // An empty table gives null here, which leaves numRuns at 0 and nothing to read.
    if (smallest.executeStep() && largest.executeStep() && ! smallest.getColumn (0).isNull())
    {
        firstId = smallest.getColumn (0).getInt64();
        // Ids 1 to 5000 in runs of 2048 give 4999 / 2048 + 1 = 3 runs. Gaps in the ids only make a
        // run shorter, or empty.
        numRuns = (largest.getColumn (0).getInt64() - firstId) / rowsPerRun + 1;
    }

    // A database with no file of its own can't be opened again.
    if (database.getFilename().empty() || numRuns < 2)
        helpers = 0;

    SQLite::Statement probe (database, sql);
    numColumns = probe.getColumnCount();
    // forEachRow unpacks into a fixed array of maxColumns values.
    if (numColumns > maxColumns)
        throw std::logic_error ("too many columns for the index's row reader");
    // With no column past the varying ones there is nothing a repeat could leave out.
    if (varying >= numColumns)
        varying = 0;

    oneSnapshot = helpers == 0;
}

SearchIndexRowReader::~SearchIndexRowReader()
{
    // A callback that throws out of forEachRow leaves the helpers running. They have to be joined
    // here, as destroying a joinable std::thread ends the program.
    stopHelpers();
}

void SearchIndexRowReader::stopHelpers()
{
    {
        // Set under the lock, so that a helper can't test its condition, miss the notification and
        // then sleep. A helper in the middle of a run finishes it before it looks.
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    changed.notify_all();

    for (auto& thread : threads)
        thread.join();
    threads.clear();
}

// Packs each column as a type byte, followed by nothing for null, a 32-bit length, the text and a
// zero for a text column, 8 bytes for an integer, or 16 for other types. The text "abc" takes 1 +
// 4 + 3 + 1 = 9 bytes. It writes to nothing but the run given, so helpers call it without the
// lock.
void SearchIndexRowReader::readRun (sqlite3_stmt* statement, int64_t index, Run& run) const
{
    run.bytes.clear();
    run.rowStarts.clear();

    const auto from = firstId + index * rowsPerRun;
    sqlite3_reset (statement);
    sqlite3_bind_int64 (statement, 1, from);
    // The last run is left open at the top, so rows added above the largest id since the
    // constructor looked are still read.
    sqlite3_bind_int64 (statement, 2, index == numRuns - 1 ? std::numeric_limits<int64_t>::max() : from + rowsPerRun);

    // The last whole row: where it starts, where its first column ends and
    // where its columns past the varying ones start.
    size_t wholeStart = 0, wholeFirstEnd = 0, wholeRestStart = 0, wholeEnd = 0;
    // False again for each run, so a run's first row is kept whole and the run can be unpacked
    // without the one before it.
    bool anyWhole = false;

    int result = SQLITE_ROW;
    while ((result = sqlite3_step (statement)) == SQLITE_ROW)
    {
        const auto start = run.bytes.size();
        size_t firstEnd = start, restStart = start;

        for (int i = 0; i < numColumns; ++i)
        {
            if (i == 1)
                firstEnd = run.bytes.size();
            if (i == varying)
                restStart = run.bytes.size();

            // The value itself, without the statement's checks on every call.
            auto* value = sqlite3_column_value (statement, i);
            // The type first: reading a value as another type may convert it.
            const auto type = sqlite3_value_type (value);
            run.bytes.push_back ((char) type);

            if (type == SQLITE_NULL)
                continue;

            if ((textColumns & (1u << i)) != 0)
            {
                // The text before its length: asking for text may convert the value, and the
                // length has to be that of the converted text.
                const auto* text = reinterpret_cast<const char*> (sqlite3_value_text (value));
                const auto bytes = sqlite3_value_bytes (value);
                append (run.bytes, (int32_t) bytes);
                run.bytes.append (text != nullptr ? text : "", (size_t) bytes);
                // Lets the text be used in place as a C string. The length stored doesn't count
                // it.
                run.bytes.push_back ('\0');
            }
            else if (type == SQLITE_INTEGER)
            {
                // As SQLite reads an integer as a real.
                append (run.bytes, (int64_t) sqlite3_value_int64 (value));
            }
            else
            {
                append (run.bytes, (int64_t) sqlite3_value_int64 (value));
                append (run.bytes, sqlite3_value_double (value));
            }
        }

        const auto end = run.bytes.size();
        // A row's start shares its 32 bits with the repeat mark, so offsets have to stay below
        // 2^31.
        if (end >= repeatBit)
            throw std::runtime_error ("a run too large for the index's row reader");
        // Fetched once the row is complete, as appending may move the buffer.
        const auto* bytes = run.bytes.data();

        // The lengths are compared first, so memcmp sees spans of equal size. With varying = 3,
        // columns 1 and 2 may differ while column 0 and those from 3 on must match.
        if (varying > 0 && anyWhole && firstEnd - start == wholeFirstEnd - wholeStart
            && end - restStart == wholeEnd - wholeRestStart
            && std::memcmp (bytes + start, bytes + wholeStart, firstEnd - start) == 0
            && std::memcmp (bytes + restStart, bytes + wholeRestStart, end - restStart) == 0)
        {
            // Only the varying columns are kept.
            run.bytes.resize (restStart);
            run.rowStarts.push_back ((uint32_t) start | repeatBit);
            continue;
        }

        // Only a whole row becomes the one compared with, as a repeat's tail has been cut off.
        wholeStart = start;
        wholeFirstEnd = firstEnd;
        wholeRestStart = restStart;
        wholeEnd = end;
        anyWhole = true;
        run.rowStarts.push_back ((uint32_t) start);
    }

    if (result != SQLITE_DONE)
        throw SQLite::Exception (sqlite3_db_handle (statement), result);
}

// Claims the next run, fills its place in the ring without the lock, then marks it ready. An
// exception leaving a thread would end the program, so its text is stored for forEachRow to throw
// on the caller's thread.
void SearchIndexRowReader::work()
{
    const ThreadHeapTopRelease releaseAtTheEnd;
    try
    {
        SQLite::Database connection (database.getFilename(), SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
        connection.setBusyTimeout (1000);
        connection.exec ("PRAGMA cache_size=-256");
        // One read transaction for all of this helper's runs, so they see the same snapshot.
        connection.exec ("BEGIN");
        StatementHandle statement;
        prepare (connection.getHandle(), sql, statement);

        for (;;)
        {
            int64_t index = 0;
            {
                std::unique_lock<std::mutex> guard (lock);
                // Waits while the ring is full. With 2 helpers it has 4 places: while run 3 is the
                // next to hand over, runs up to 6 can be claimed, and 7 waits for run 3's place.
                changed.wait (guard, [this] { return stopping || nextToRead >= numRuns || nextToRead < nextToHand + (int64_t) runs.size(); });
                if (stopping || nextToRead >= numRuns)
                    break;
                index = nextToRead++;
            }

            // Its place in the ring is free: the run before in it was handed over.
            auto& run = runs[(size_t) (index % (int64_t) runs.size())];
            readRun (statement.statement, index, run);

            {
                const std::lock_guard<std::mutex> guard (lock);
                // Setting these under the lock is what makes the bytes written without it visible
                // to forEachRow.
                run.index = index;
                run.ready = true;
            }
            changed.notify_all();
        }

        connection.exec ("COMMIT");
    }
    catch (const std::exception& e)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            failed = true;
            failure = e.what();
        }
        changed.notify_all();
    }
}

// The values array is reused for every row and its texts point into the run's buffer, so a
// callback has to copy what it keeps.
void SearchIndexRowReader::forEachRow (const std::function<void (const Value*)>& row, const std::function<void()>& runStarts)
{
    Value values[maxColumns];

    auto handOver = [&] (const Run& run)
    {
        if (runStarts)
            runStarts();

        for (const auto start : run.rowStarts)
        {
            // A repeat holds only the varying columns; the others stay the row before's.
            repeat = (start & repeatBit) != 0;
            // Masking the mark off leaves the offset: 0x80000040 is a repeat starting at byte 64.
            const char* p = run.bytes.data() + (start & ~repeatBit);
            const auto count = repeat ? varying : numColumns;
            for (int i = 0; i < count; ++i)
            {
                auto& v = values[i];
                // Otherwise a null would keep the number or text of an earlier row.
                v = Value();
                v.type = (uint8_t) *p++;
                if (v.type == SQLITE_NULL)
                    continue;

                if ((textColumns & (1u << i)) != 0)
                {
                    v.bytes = take<int32_t> (p);
                    v.text = p;
                    p += v.bytes + 1;
                }
                else if (v.type == SQLITE_INTEGER)
                {
                    v.integer = take<int64_t> (p);
                    v.real = (double) v.integer;
                }
                else
                {
                    v.integer = take<int64_t> (p);
                    v.real = take<double> (p);
                }
            }

            row (values);
        }
        repeat = false;
    };

    if (helpers == 0)
    {
        StatementHandle statement;
        prepare (database.getHandle(), sql, statement);
        Run run;
        for (int64_t index = 0; index < numRuns; ++index)
        {
            // Without helpers a cancel takes effect between runs.
            if (cancel)
                throw std::runtime_error ("the load was cancelled");
            readRun (statement.statement, index, run);
            handOver (run);
        }
        return;
    }

    // Sized before the threads start and cleared only after they are joined, as helpers hold
    // references into it.
    runs.assign ((size_t) (helpers * runsAheadPerHelper), Run());
    for (int i = 0; i < helpers; ++i)
        threads.emplace_back ([this] { work(); });

    for (int64_t index = 0; index < numRuns; ++index)
    {
        auto& run = runs[(size_t) (index % (int64_t) runs.size())];
        {
            std::unique_lock<std::mutex> guard (lock);
            // Woken by the helpers; a cancel is noticed within a few milliseconds.
            while (! (failed || cancel || (run.ready && run.index == index)))
                changed.wait_for (guard, std::chrono::milliseconds (5));
            if (failed || cancel)
            {
                const auto why = failed ? failure : std::string ("the load was cancelled");
                // stopHelpers takes the same mutex, so holding it here would deadlock.
                guard.unlock();
                stopHelpers();
                throw std::runtime_error (why);
            }
        }

        // Read without the lock: no helper can claim this place again until nextToHand moves past
        // this run.
        handOver (run);

        {
            const std::lock_guard<std::mutex> guard (lock);
            run.ready = false;
            ++nextToHand;
        }
        changed.notify_all();
    }

    stopHelpers();
    runs.clear();
}

} // namespace vexa
