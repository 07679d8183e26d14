#include "database/WriterConnection.h"
#include "platform/MainLog.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <cstring>
#include <vector>

namespace vexa
{

// The data version the search index checks before each catch-up: changed by
// another connection's commit, not by the writer's own. It is read through
// one statement kept between reads and reset after each, so it holds no
// snapshot, and a release of the writer's statements finalises it too.
TEST (WriterConnection, TheDataVersionIsReadThroughOneKeptStatementThatHoldsNothing)
{
    test::TempFolder folder;
    const auto file = folder / "vexa.db3";
    juce::SharedResourcePointer<MainLog> log;
    WriterConnection writer (*log);
    ASSERT_TRUE (writer.connect (file));
    writer.access().database().exec ("PRAGMA journal_mode=WAL");
    writer.access().database().exec ("CREATE TABLE t (x)");

    auto* handle = writer.access().database().getHandle();
    const auto versionReads = [handle]
    {
        std::vector<sqlite3_stmt*> found;
        for (auto* s = sqlite3_next_stmt (handle, nullptr); s != nullptr; s = sqlite3_next_stmt (handle, s))
            if (std::strcmp (sqlite3_sql (s), "PRAGMA data_version") == 0)
                found.push_back (s);
        return found;
    };

    const auto first = writer.tryReadDataVersion();
    ASSERT_TRUE (first.has_value());
    const auto kept = versionReads();
    ASSERT_EQ (kept.size(), 1u);
    EXPECT_FALSE (sqlite3_stmt_busy (kept.front()));

    writer.access().database().exec ("INSERT INTO t VALUES (1)");
    EXPECT_EQ (writer.tryReadDataVersion(), first) << "the writer's own commit";
    EXPECT_EQ (versionReads(), kept) << "the read was prepared again";

    {
        SQLite::Database other (file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);
        other.exec ("INSERT INTO t VALUES (2)");
    }
    const auto afterOther = writer.tryReadDataVersion();
    ASSERT_TRUE (afterOther.has_value());
    EXPECT_NE (*afterOther, *first) << "another connection's commit";

    writer.finalizeStatements();
    EXPECT_TRUE (versionReads().empty()) << "a release of the statements leaves it prepared";
    EXPECT_EQ (writer.tryReadDataVersion(), afterOther);
    writer.disconnect();
}

} // namespace vexa
