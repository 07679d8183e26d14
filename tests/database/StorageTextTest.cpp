#include "database/StorageHelpers.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace vexa
{

// Text read back from a row that is not valid UTF-8 (a damaged page carried
// over, a name from another system): the framework's string made from a C
// string counted the characters it decoded, stopped at a stray continuation
// byte or an overlong form, and then copied every byte, past the end of its
// buffer. Read with its length, the text stays within what was stored.
TEST (StorageText, TextThatIsNotUtf8IsReadWithinItsBytes)
{
    SQLite::Database db (":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec ("CREATE TABLE t (x TEXT)");
    const std::string tail (20000, 'b');

    for (const auto& bytes : { std::string ("k\x80") + tail, std::string ("\xC1\x81\xC1\x81") + tail,
                                     std::string ("\xF0 \xF8\xFF\xFE") + tail, std::string ("plain ") + tail })
    {
        SQLite::Statement insert (db, "INSERT INTO t VALUES (CAST(? AS TEXT))");
        insert.bind (1, bytes.data(), (int) bytes.size());
        insert.exec();
    }

    SQLite::Statement read (db, "SELECT x FROM t");
    int rows = 0;

    while (read.executeStep())
    {
        const auto text = storage::textOf (read.getColumn (0));
        EXPECT_LE (text.getNumBytesAsUTF8(), (size_t) read.getColumn (0).getBytes() * 3);
        ++rows;
    }

    EXPECT_EQ (rows, 4);
}

} // namespace vexa
