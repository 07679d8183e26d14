/*
 * Checks what LocalDataService stores for saved searches and selection tables by reading the
 * database file through separate connections. Saved searches are also compared with the shared
 * SavedSearchModel, which the service keeps in step with its table. Each test opens its own
 * service on a fresh file before writing.
 */
#include "database/LocalDataService.h"
#include "database/SavedSearchModel.h"
#include "support/DatabaseTestHelpers.h"
#include "support/TestHelpers.h"
#include "support/LogCapture.h"
#include "platform/MainLog.h"

#include <gtest/gtest.h>

namespace vexa
{
namespace
{
    struct SearchStorageTest : ::testing::Test
    {
        test::TempFolder folder;
        juce::File databaseFile = folder / "vexa.db3";
        juce::SharedResourcePointer<MainLog> mainLog;
        juce::SharedResourcePointer<SavedSearchModel> savedSearches;

        std::vector<std::string> entries() const
        {
            std::vector<std::string> rows;
            for (const auto& e : savedSearches->getSearches())
                rows.push_back ((juce::String (e.id) + "|" + e.name + "|" + e.searchStateXml + "|" + e.locationStateXml).toStdString());
            return rows;
        }

        // The name goes into the SQL unchecked, so pass only fixed names from the tests.
        std::vector<std::string> tableRows (const juce::String& table) const
        {
            return test::queryRows (databaseFile, ("SELECT id FROM `" + table + "` ORDER BY id").toStdString());
        }

        const juce::String tableName { "temp_00112233445566778899aabbccddeeff" };
    };
}

// Ids are given in the order of adding: 1, 2 and 3. Removing 2 leaves a gap that must stay, and
// removing 42, which no row has, must change nothing.
TEST_F (SearchStorageTest, SavedSearchesComeBackAfterARestartInRowOrderWithTheirIds)
{
    {
        LocalDataService service;
        ASSERT_TRUE (service.open (databaseFile, true));
        service.savedSearches().add ("Kicks", "<S1/>", "<L1/>");
        service.savedSearches().add ("Kicks", "<S2/>", "<L2/>");
        service.savedSearches().add ("Pads", "<S3/>", "<L3/>");
        service.savedSearches().remove (2);
        service.savedSearches().update ({ 1, "Dry kicks", "<S1b/>", "<L1b/>" });
        service.savedSearches().remove (42);
    }

    const std::vector<std::string> expected { "1|Dry kicks|<S1b/>|<L1b/>", "3|Pads|<S3/>|<L3/>" };
    EXPECT_EQ (entries(), expected);
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT id, name, search_state_xml, location_state_xml FROM saved_searches"), expected);

    // The fixture keeps the model alive after the first service is gone, so this entry is still
    // there when the second one loads; load has to replace the contents, not add to them.
    savedSearches->addSearch (99, "stale", "", "");

    LocalDataService reopened;
    ASSERT_TRUE (reopened.open (databaseFile, false));
    reopened.savedSearches().load();
    EXPECT_EQ (entries(), expected);
}

TEST_F (SearchStorageTest, ASavedSearchThatCannotBeStoredNeverReachesTheModel)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));
    service.savedSearches().add ("Kicks", "<S/>", "<L/>");

    // Dropping the table through another connection makes each of the three writes below fail. The
    // model must then keep its old entry, since a change shown but not stored would be gone after
    // a restart.
    test::openDirectly (databaseFile).exec ("DROP TABLE saved_searches");
    test::LogCapture log;

    service.savedSearches().add ("Snares", "<S/>", "<L/>");
    service.savedSearches().update ({ 1, "Renamed", "<S/>", "<L/>" });
    service.savedSearches().remove (1);

    EXPECT_EQ (entries(), (std::vector<std::string> { "1|Kicks|<S/>|<L/>" }));
    EXPECT_TRUE (log.contains ("LocalDataService:: exception writing saved search "));
    EXPECT_TRUE (log.contains ("LocalDataService:: exception replacing saved search "));
    EXPECT_TRUE (log.contains ("LocalDataService:: exception deleting saved search "));
}

// Each write replaces the whole table, so an empty set leaves a table without rows, which can
// still be read. Removing an id reports whether a row went: the second removal of 2 finds none and
// returns false.
TEST_F (SearchStorageTest, ASelectionTableHoldsExactlyTheLastIdsWritten)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));
    test::LogCapture log;

    EXPECT_TRUE (service.selectionTables().writeIds (tableName, { 3, 1, 2 }));
    EXPECT_EQ (tableRows (tableName), (std::vector<std::string> { "1", "2", "3" }));

    EXPECT_TRUE (service.selectionTables().removeId (tableName, 2));
    EXPECT_FALSE (service.selectionTables().removeId (tableName, 2));
    EXPECT_EQ (tableRows (tableName), (std::vector<std::string> { "1", "3" }));

    EXPECT_TRUE (service.selectionTables().writeIds (tableName, { 7 }));
    EXPECT_EQ (tableRows (tableName), (std::vector<std::string> { "7" }));

    EXPECT_TRUE (service.selectionTables().writeIds (tableName, {}));
    EXPECT_TRUE (tableRows (tableName).empty());
    EXPECT_FALSE (log.contains ("Exception"));
}

TEST_F (SearchStorageTest, ATableNameTheProgramDidNotMakeIsNeverRun)
{
    LocalDataService service;
    ASSERT_TRUE (service.open (databaseFile, true));
    test::LogCapture log;

    EXPECT_FALSE (service.selectionTables().writeIds ("temp_x` (id INTEGER); DROP TABLE files; --", { 1 }));
    // A harmless-looking name of a real table is refused too, because it lacks the form of a
    // selection table; without that, a row of the library could be deleted.
    EXPECT_FALSE (service.selectionTables().removeId ("files", 1));
    EXPECT_EQ (test::queryText (databaseFile, "SELECT count(*) FROM sqlite_master WHERE name = 'files'"), "1");
    EXPECT_TRUE (log.contains ("LocalDataService:: Exception writing selection IDs to temporary table "));
    EXPECT_TRUE (log.contains ("LocalDataService:: Exception removing ID from temporary table "));
}

} // namespace vexa
