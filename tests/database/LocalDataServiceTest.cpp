#include "database/LocalDataService.h"
#include "database/StringHash.h"
#include "support/DatabaseTestHelpers.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace vexa
{

namespace
{
    struct LocalDataServiceTest : ::testing::Test
    {
        test::TempFolder folder;
        juce::File databaseFile = folder / "vexa.db3";
        juce::SharedResourcePointer<MainLog> mainLog;
    };

    const std::vector<std::string> schemaTables {
        "appmeta", "favourites", "file_info", "file_tags", "files", "filesources", "folders",
        "sample_meta", "saved_searches", "tag_excludes", "tag_names", "tags", "user_products"
    };
}

TEST_F (LocalDataServiceTest, ANewFileGetsTheWholeSchemaInWalModeAndOnlyItsVersionRow)
{
    {
        LocalDataService service;
        ASSERT_TRUE (service.open (databaseFile, true));
        EXPECT_TRUE (service.isOpen());
        EXPECT_EQ (service.getDbVersion(), 26);
        EXPECT_EQ (service.getAppMeta ("dbversion"), "26");
    }

    EXPECT_EQ (test::tableNames (databaseFile), schemaTables);
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT name FROM sqlite_master WHERE name LIKE 'sqlite%' AND type='table'"),
               std::vector<std::string> { "sqlite_sequence" });
    EXPECT_EQ (test::indexNames (databaseFile).size(), 24u);
    EXPECT_EQ (test::queryText (databaseFile, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT name, value FROM appmeta"), std::vector<std::string> { "dbversion|26" });
}

TEST_F (LocalDataServiceTest, OpeningAnExistingCurrentFileAgainChangesNothing)
{
    {
        LocalDataService service;
        ASSERT_TRUE (service.open (databaseFile, true));
        service.setAppMeta ("ask_key_scan", "0");
    }

    const auto dump = [this]
    {
        std::vector<std::string> all = test::queryRows (databaseFile, "SELECT type, name, sql FROM sqlite_master ORDER BY name");
        for (const auto& row : test::queryRows (databaseFile, "SELECT rowid, name, value FROM appmeta"))
            all.push_back (row);
        return all;
    };

    const auto before = dump();

    for (const bool migrate : { true, false })
    {
        LocalDataService service;
        ASSERT_TRUE (service.open (databaseFile, migrate));
        EXPECT_EQ (service.getAppMeta ("ask_key_scan"), "0");
    }

    EXPECT_EQ (dump(), before);
    EXPECT_FALSE (juce::File (databaseFile.getFullPathName() + "-journal").exists());
}

TEST_F (LocalDataServiceTest, AnEmptyAppMetaTableGetsItsDefaults)
{
    {
        LocalDataService service;
        ASSERT_TRUE (service.open (databaseFile, true));
    }

    test::openDirectly (databaseFile).exec ("DELETE FROM appmeta");

    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, false));
    EXPECT_EQ (service.getAppMeta ("tags"), "0");
    EXPECT_GT (service.getAppMeta ("lastUpdated").getLargeIntValue(), juce::int64 (1600000000000));
    EXPECT_EQ (service.getAppMeta ("missing"), "");
    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM appmeta"), "2");
}

TEST_F (LocalDataServiceTest, AppMetaWritesReachTableAndCopy)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));

    service.setAppMeta ("downloaded_products", "12,34");
    EXPECT_EQ (service.getAppMeta ("downloaded_products"), "12,34");
    EXPECT_EQ (test::queryText (databaseFile, "SELECT value FROM appmeta WHERE name='downloaded_products'"), "12,34");
}

TEST_F (LocalDataServiceTest, StringHashAgreesInSqlAndCodeAlsoBeyondAscii)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));

    EXPECT_EQ (stringHash (juce::String ("abc")), 999494);

    const juce::String names[] = { "abc", "", "Drum Machine", juce::CharPointer_UTF8 ("Caf\xc3\xa9 B\xc3\xa4ss \xe2\x99\xab"), "123" };

    service.withWriter ([&] (LocalDataService::WriterAccess& writer)
    {
        SQLite::Statement query (writer.database(), "SELECT STRINGHASH(?), STRINGHASH(NULL), STRINGHASH(123)");

        for (const auto& name : names)
        {
            query.reset();
            query.bind (1, name.toStdString());
            ASSERT_TRUE (query.executeStep());
            EXPECT_EQ (query.getColumn (0).getInt64(), stringHash (name)) << name;
            EXPECT_EQ (query.getColumn (1).getInt64(), 0);
            EXPECT_EQ (query.getColumn (2).getInt64(), stringHash (juce::String ("123")));
        }
    });

    // One step per code point, not per byte: "é" is 233.
    EXPECT_EQ (stringHash (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9"))), 233);
}

TEST_F (LocalDataServiceTest, CatalogueStatementsComeBackResetAndUnbound)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));

    {
        auto writer = service.getDatabase();
        auto& insert = writer.statement (StatementId::replaceFavourite);
        insert.bind (1, 7);
        insert.exec();

        auto& select = writer.statement (StatementId::selectFavourites);
        ASSERT_TRUE (select.executeStep());
        EXPECT_EQ (select.getColumn (0).getInt(), 7);

        // Handed out again mid-step: starts over.
        auto& again = writer.statement (StatementId::selectFavourites);
        ASSERT_TRUE (again.executeStep());
        EXPECT_EQ (again.getColumn (0).getInt(), 7);
    }

    service.releaseStatements();
    EXPECT_THROW (service.getDatabase().statement (StatementId::selectFavourites), SQLite::Exception);

    ASSERT_TRUE (service.open (databaseFile, false));
    EXPECT_TRUE (service.getDatabase().statement (StatementId::selectFavourites).executeStep());
}

TEST_F (LocalDataServiceTest, WritesAndReopensFromManyThreadsAreSerialised)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));

    constexpr int threads = 6, perThread = 150;
    std::vector<std::thread> workers;

    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&service, t]
        {
            for (int i = 0; i < perThread; ++i)
            {
                service.withWriter ([&] (LocalDataService::WriterAccess& writer)
                {
                    auto& insert = writer.statement (StatementId::replaceFavourite);
                    insert.bind (1, t * perThread + i);
                    insert.exec();
                });

                // Re-preparing every statement while the others write.
                if (i % 50 == 0)
                {
                    EXPECT_TRUE (service.open (service.getDatabasePath(), false));
                }
            }
        });

    for (auto& worker : workers)
        worker.join();

    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM favourites"), std::to_string (threads * perThread));
}

} // namespace vexa
