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

// A row the new schema refuses (a column it may not leave empty) is counted as
// left out, not as carried nor silently dropped; a row already there is
// neither. A journal left by a crash is rolled back in a copy before the rows
// are read (a reader that may not write could read nothing), and neither the
// file nor its journal is touched.
TEST (DatabaseRecovery, RefusedRowsAreCountedAndAJournalIsRolledBackInACopy)
{
    test::TempFolder folder;
    const auto damaged = folder / "vexa damaged.db3";
    const auto journal = juce::File (damaged.getFullPathName() + "-journal");
    {
        SQLite::Database db (damaged.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec ("PRAGMA journal_mode = DELETE");
        db.exec ("CREATE TABLE tags (id INTEGER PRIMARY KEY, name TEXT)");
        db.exec ("CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT)");
        db.exec ("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 500) "
                 "INSERT INTO tags SELECT x, CASE WHEN x % 50 = 0 THEN NULL ELSE 'tag ' || x END FROM n");
        db.exec ("INSERT INTO settings VALUES ('theme', 'light'), ('gain', '3')");

        // A crash in the middle of a write: the file with the write's pages,
        // the journal with what they were.
        db.exec ("PRAGMA cache_size = 2");
        db.exec ("BEGIN");
        db.exec ("UPDATE tags SET name = name || ' changed but never committed'");
        ASSERT_TRUE (journal.existsAsFile());
        damaged.copyFileTo (folder / "crashed.db3");
        journal.copyFileTo (folder / "crashed.db3-journal");
        db.exec ("ROLLBACK");
    }
    ASSERT_TRUE ((folder / "crashed.db3").moveFileTo (damaged));
    ASSERT_TRUE ((folder / "crashed.db3-journal").moveFileTo (journal));
    juce::MemoryBlock fileBefore, journalBefore;
    damaged.loadFileAsData (fileBefore);
    journal.loadFileAsData (journalBefore);

    const auto fresh = folder / "vexa.db3";
    SQLite::Database target (fresh.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    target.exec ("CREATE TABLE tags (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
    target.exec ("CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT)");
    target.exec ("INSERT INTO settings VALUES ('theme', 'light')");

    const auto outcome = DatabaseRecovery::recover (target, damaged);

    EXPECT_EQ (count (target, "tags"), 490);
    EXPECT_EQ (target.execAndGet ("SELECT count(*) FROM tags WHERE name LIKE '%never committed'").getInt(), 0) << "rolled back";
    EXPECT_EQ (outcome.leftOut, 10) << "the ten tags without a name";
    EXPECT_EQ (outcome.rows, 490 + 1) << "the theme row was there already";

    juce::MemoryBlock fileAfter, journalAfter;
    damaged.loadFileAsData (fileAfter);
    journal.loadFileAsData (journalAfter);
    EXPECT_EQ (fileAfter, fileBefore);
    EXPECT_EQ (journalAfter, journalBefore);
    EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false, "vexa reading copy*").size(), 0) << "the copy is gone";
}

// Damage that gives a row another row's rowid leaves both readable: each is
// a row of its own to carry, not the one before read again.
TEST (DatabaseRecovery, ARowGivenAnotherRowsRowidByDamageIsCarriedToo)
{
    test::TempFolder folder;
    const auto damaged = folder / "vexa damaged.db3";
    const auto schema = "CREATE TABLE favourites (file_id INTEGER NOT NULL UNIQUE)";
    int rootPage = 0;
    {
        SQLite::Database db (damaged.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec ("PRAGMA journal_mode = DELETE");
        db.exec ("PRAGMA page_size = 4096");
        db.exec (schema);
        db.exec ("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 120) "
                 "INSERT INTO favourites (rowid, file_id) SELECT x, 1000 + 7 * x FROM n");
        rootPage = db.execAndGet ("SELECT rootpage FROM sqlite_master WHERE name = 'favourites'").getInt();
    }

    // The table is one leaf page; the 111th row's one-byte rowid made 49's.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (damaged.loadFileAsData (bytes));
    auto* page = static_cast<unsigned char*> (bytes.getData()) + 4096 * (rootPage - 1);
    ASSERT_EQ (page[0], 0x0d) << "a table leaf";
    ASSERT_EQ ((page[3] << 8) | page[4], 120);
    auto* cell = page + ((page[8 + 2 * 110] << 8) | page[8 + 2 * 110 + 1]);
    ASSERT_EQ (cell[1], 111);
    cell[1] = 49;
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto fresh = folder / "vexa.db3";
    SQLite::Database target (fresh.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    target.exec (schema);

    const auto outcome = DatabaseRecovery::recover (target, damaged);

    EXPECT_EQ (count (target, "favourites"), 120);
    EXPECT_EQ (target.execAndGet ("SELECT count(*) FROM favourites WHERE file_id IN (1343, 1777)").getInt(), 2)
        << "the row whose rowid was 49 first and the one given 49 by the damage";
    EXPECT_EQ (outcome.rows, 120);
    EXPECT_EQ (outcome.leftOut, 0);
}

} // namespace vexa
