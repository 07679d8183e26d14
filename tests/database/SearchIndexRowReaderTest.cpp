#include "database/SearchIndexRowReader.h"

#include "support/TestHelpers.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <gtest/gtest.h>

#include <malloc.h>

namespace vexa
{

// The runs a loader's helpers read ahead are held in pages of their own: from
// the heap, the room of each run would stay resident in the helper's arena
// once freed, and each block the heap mapped for one would raise the threshold
// under which every thread's arena keeps its freed room. The rows still come
// in order with their values.
TEST (SearchIndexRowReader, RunsReadAheadAreHeldOutsideTheHeap)
{
    constexpr int numRows = 512, rowsPerRun = 64, textBytes = 16 * 1024; // runs of 1 MiB
    const auto textOf = [] (int id) { return std::string ((size_t) textBytes, (char) ('a' + id % 26)); };

    test::TempFolder folder;
    SQLite::Database database ((folder / "rows.db3").getFullPathName().toStdString(),
                               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    database.exec ("CREATE TABLE rows (id INTEGER PRIMARY KEY, name TEXT, size INTEGER)");
    {
        SQLite::Transaction transaction (database);
        SQLite::Statement insert (database, "INSERT INTO rows VALUES (?, ?, ?)");
        for (int id = 1; id <= numRows; ++id)
        {
            insert.bind (1, id);
            insert.bind (2, textOf (id));
            insert.bind (3, id * 10);
            insert.exec();
            insert.reset();
        }
        transaction.commit();
    }

    const auto heapInUse = []
    {
        const auto info = mallinfo2();
        return (double) (info.uordblks + info.hblkhd);
    };

    const std::atomic<bool> cancel { false };
    SearchIndexRowReader reader (database, "id, name, size", "rows", 1u << 1, 2, cancel, rowsPerRun);
    const auto before = heapInUse();
    double most = 0.0;
    int next = 1;

    reader.forEachRow ([&] (const SearchIndexRowReader::Value* values)
    {
        most = std::max (most, heapInUse() - before);
        const auto id = (int) values[0].getInt64();
        ASSERT_EQ (id, next++);
        ASSERT_EQ (values[1].getBytes(), textBytes);
        ASSERT_EQ (std::string (values[1].getText()), textOf (id));
        ASSERT_EQ (values[2].getInt64(), id * 10);
    });

    EXPECT_EQ (next, numRows + 1);
    // Two helpers hold up to four runs; their connections' caches are all
    // the heap may add.
    EXPECT_LT (most, (double) rowsPerRun * textBytes) << "the heap held the runs' bytes";
}

// A row whose values past the varying ones are its row before's, type and
// bytes alike, comes as a repeat reading the same values; any difference,
// of a value or only of its type, hands it over whole, and so does the first
// row of every run, whichever connection reads it.
TEST (SearchIndexRowReader, ARowAlikeTheOneBeforeComesAsARepeatAndAnyDifferenceWhole)
{
    test::TempFolder folder;
    SQLite::Database database ((folder / "rows.db3").getFullPathName().toStdString(),
                               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    database.exec ("CREATE TABLE rows (id INTEGER PRIMARY KEY, owner INTEGER, tag INTEGER, name TEXT, size)");

    struct Row { int owner; int tag; const char* name; const char* size; bool repeats; };
    // The size as SQL: an integer, a real, a text, a null.
    const std::vector<Row> rows {
        { 1, 10, "kick", "5", false },
        { 1, 11, "kick", "5", true },       // the next tag of the same file
        { 1, 12, "kick", "5", true },
        { 1, 13, "kicks", "5", false },     // the name differs
        { 1, 14, "kick", "5", false },
        { 1, 15, "kick", "5.0", false },    // the same number as a real
        { 1, 16, "kick", "'5'", false },    // as a text
        { 1, 17, "kick", "NULL", false },
        { 1, 18, "kick", "NULL", true },
        { 2, 19, "kick", "NULL", false },   // another file, alike
        { 2, 20, "kick", "NULL", true },
        { 2, 21, "kick", "NULL", false },   // the first row of a run
        { 2, 0, "kick", "NULL", true },  // a varying value may be anything
    };
    constexpr int rowsPerRun = 11;
    for (size_t i = 0; i < rows.size(); ++i)
        database.exec ("INSERT INTO rows VALUES (" + std::to_string (i + 1) + ", " + std::to_string (rows[i].owner) + ", "
                       + (rows[i].tag == 0 ? std::string ("NULL") : std::to_string (rows[i].tag)) + ", '" + rows[i].name
                       + "', " + rows[i].size + ")");

    const std::atomic<bool> cancel { false };
    for (const int helpers : { 0, 2 })
    {
        SCOPED_TRACE ("helpers " + std::to_string (helpers));
        SearchIndexRowReader reader (database, "owner, tag, name, size", "rows", 1u << 2, helpers, cancel, rowsPerRun, 2);
        SQLite::Statement sql (database, "SELECT owner, tag, name, size, typeof (size) FROM rows ORDER BY id");
        size_t next = 0;

        reader.forEachRow ([&] (const SearchIndexRowReader::Value* values)
        {
            ASSERT_LT (next, rows.size());
            ASSERT_TRUE (sql.executeStep());
            EXPECT_EQ (reader.repeatsRowBefore(), rows[next].repeats) << "row " << next + 1;
            EXPECT_EQ (values[0].getInt64(), sql.getColumn (0).getInt64());
            EXPECT_EQ (values[1].getType(), sql.getColumn (1).getType());
            EXPECT_EQ (values[1].getInt64(), sql.getColumn (1).getInt64());
            EXPECT_EQ (std::string (values[2].getText(), (size_t) values[2].getBytes()), sql.getColumn (2).getString());
            EXPECT_EQ (values[3].getType(), sql.getColumn (3).getType()) << "row " << next + 1;
            EXPECT_EQ (values[3].getDouble(), sql.getColumn (3).getDouble());
            ++next;
        });
        EXPECT_EQ (next, rows.size());
    }
}

} // namespace vexa
