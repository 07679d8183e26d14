#pragma once

#include "support/DatabaseTestHelpers.h"

#include <juce_core/juce_core.h>

#include <sqlite3.h>

#include <atomic>
#include <string>

namespace vexa::test
{

// A database's tag rows replaced by tens of millions of rows of one tag in
// one library, which a read goes through one at a time, each counted as it is
// read by a SQL function on every connection opened while this lives: a read
// that takes seconds, and whether it went to its end. The database is the
// test's own; nothing is put back.
class CountedTagRows
{
public:
    static constexpr long long side = 300;
    static constexpr long long total = side * side * side;

    CountedTagRows (const juce::File& database, int sourceId, int tagId, int fileId)
    {
        rows() = 0;
        sqlite3_auto_extension (reinterpret_cast<void (*)()> (&addFunction));

        auto db = openDirectly (database);
        db.exec ("ALTER TABLE file_tags RENAME TO file_tags_kept");
        db.exec ("CREATE TABLE counted_side (n INTEGER)");
        db.exec ("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < " + std::to_string (side)
                 + ") INSERT INTO counted_side SELECT n FROM k");
        // Counted in the library's id, which every read of the rows tests.
        db.exec ("CREATE VIEW file_tags AS SELECT " + std::to_string (fileId) + " AS file_id, " + std::to_string (tagId)
                 + " AS tag_id, counted(a.n + b.n + c.n) * 0 + " + std::to_string (sourceId) + " AS source_id FROM counted_side AS a, counted_side AS b, counted_side AS c");
    }

    ~CountedTagRows() { sqlite3_cancel_auto_extension (reinterpret_cast<void (*)()> (&addFunction)); }

    long long read() const { return rows().load(); }

private:
    static std::atomic<long long>& rows()
    {
        static std::atomic<long long> counted { 0 };
        return counted;
    }

    static void counted (sqlite3_context* context, int, sqlite3_value** values)
    {
        ++rows();
        sqlite3_result_value (context, values[0]);
    }

    static int addFunction (sqlite3* db, const char**, const void*)
    {
        return sqlite3_create_function (db, "counted", 1, SQLITE_UTF8, nullptr, &counted, nullptr, nullptr);
    }

    CountedTagRows (const CountedTagRows&) = delete;
    CountedTagRows& operator= (const CountedTagRows&) = delete;
};

} // namespace vexa::test
