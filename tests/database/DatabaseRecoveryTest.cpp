#include "database/DatabaseRecovery.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstring>

namespace vexa
{

namespace
{
    void makeSchema (SQLite::Database& db)
    {
        db.exec ("CREATE TABLE favourites (id INTEGER PRIMARY KEY, path TEXT NOT NULL)");
        db.exec ("CREATE TABLE files (id INTEGER PRIMARY KEY, path TEXT NOT NULL, note TEXT)");
        db.exec ("CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT)");
    }

    int count (SQLite::Database& db, const char* table)
    {
        return db.execAndGet (std::string ("SELECT count(*) FROM ") + table).getInt();
    }
} // namespace

// A database damaged in the middle of one table: every row of the tables it
// spares comes over, and the damaged table's rows on both sides of the damage;
// the damaged file is only read.
TEST (DatabaseRecovery, EveryReadableRowIsCarriedTableByTable)
{
    test::TempFolder folder;
    const auto damaged = folder / "vexa damaged.db3";
    {
        SQLite::Database db (damaged.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec ("PRAGMA page_size = 4096");
        makeSchema (db);
        db.exec ("INSERT INTO favourites (path) VALUES ('/lib/a.wav'), ('/lib/b.wav')");
        db.exec ("INSERT INTO settings VALUES ('theme', 'dark'), ('gain', '3')");
        db.exec ("BEGIN");
        SQLite::Statement insert (db, "INSERT INTO files (path, note) VALUES (?, ?)");

        for (int i = 0; i < 3000; ++i)
        {
            insert.bind (1, "/lib/sample " + std::to_string (i) + ".wav");
            insert.bind (2, std::string (200, 'n'));
            insert.exec();
            insert.reset();
        }

        db.exec ("COMMIT");
    }

    // Two leaf pages of the big table, in the middle of the file, zeroed.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (damaged.loadFileAsData (bytes));
    const auto pages = (int) (bytes.getSize() / 4096);
    ASSERT_GT (pages, 100);
    std::memset (static_cast<char*> (bytes.getData()) + 4096 * (pages / 2), 0, 4096 * 2);
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto fresh = folder / "vexa.db3";
    SQLite::Database target (fresh.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    makeSchema (target);
    target.exec ("INSERT INTO settings VALUES ('theme', 'light')");

    const auto outcome = DatabaseRecovery::recover (target, damaged);

    EXPECT_EQ (count (target, "favourites"), 2);
    EXPECT_EQ (count (target, "settings"), 2);
    EXPECT_EQ (target.execAndGet ("SELECT value FROM settings WHERE name = 'theme'").getString(), "light") << "what is there stays";
    const auto files = count (target, "files");
    EXPECT_GT (files, 2900) << "rows beyond the damage are found too";
    EXPECT_LT (files, 3000);
    EXPECT_EQ (target.execAndGet ("SELECT count(*) FROM files WHERE id > 2900").getInt(), 100) << "the rows after the damage";
    EXPECT_EQ (outcome.rows, 2 + 1 + files);
    EXPECT_EQ (outcome.damagedTables, 1);

    juce::MemoryBlock after;
    ASSERT_TRUE (damaged.loadFileAsData (after));
    EXPECT_EQ (after, bytes) << "the damaged file is never written";

    // Nothing readable at all: nothing carried, no throw.
    const auto noise = folder / "noise.db3";
    noise.replaceWithText (juce::String::repeatedString ("not a database ", 1000));
    EXPECT_EQ (DatabaseRecovery::recover (target, noise).rows, 0);
}

} // namespace vexa
