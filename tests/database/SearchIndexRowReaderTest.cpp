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

} // namespace vexa
