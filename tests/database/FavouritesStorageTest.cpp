/*
 * Checks that favourites, selection times, file properties and user products written through
 * LocalDataService reach the SQLite file and can be read back. Each test starts with a new
 * database in a temporary folder, acts through service->favourites(), and then looks at the rows
 * with plain SQL or at the shared FavouritesModel. That model outlives a single service, so the
 * fixture empties it before and after each test. Calling reopen() in the middle of a test
 * separates what was stored from what a service only remembered.
 */
#include "database/LocalDataService.h"
#include "state/FavouritesModel.h"

#include "support/DatabaseTestHelpers.h"
#include "support/TagTestHelpers.h"
#include "support/TestHelpers.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace vexa
{

namespace
{
    using Rows = std::vector<std::string>;

    struct FavouritesStorage : ::testing::Test
    {
        void SetUp() override
        {
            favourites->clear();
            ASSERT_TRUE (service->open (databaseFile, true));
        }

        void TearDown() override { favourites->clear(); }

        // A fresh service on the same file, as a new process would have.
        void reopen()
        {
            // The assignment destroys the old service before the next line opens the file, so two
            // services never have it open together.
            service = std::make_unique<LocalDataService>();
            ASSERT_TRUE (service->open (databaseFile, false));
        }

        void exec (const std::string& sql) { service->getDatabase().database().exec (sql); }

        // The order of these members matters: databaseFile is built from folder, and the service
        // is destroyed before the folder that holds its file.
        test::TempFolder folder;
        juce::File databaseFile = folder / "vexa.db3";
        std::unique_ptr<LocalDataService> service = std::make_unique<LocalDataService>();
        juce::SharedResourcePointer<FavouritesModel> favourites;
    };
}

TEST_F (FavouritesStorage, FavouritesPersistAndRefillTheModel)
{
    // The same favourite set twice must leave one row, not two.
    service->favourites().setFavourite (true, 5);
    service->favourites().setFavourite (true, 5);
    EXPECT_EQ (test::queryRows (databaseFile, "SELECT file_id FROM favourites"), Rows ({ "5" }));

    // The stored set goes from {5} to {1, 2, 3, 5}, then loses 5 and 2 and ends as {1, 3}.
    // Removing 99, which was never set, and passing an empty batch change nothing.
    service->favourites().setFavourites ({ 3, 1, 2 }, true);
    service->favourites().setFavourite (false, 5);
    service->favourites().setFavourite (false, 99);
    service->favourites().setFavourites ({ 2 }, false);
    service->favourites().setFavourites ({}, true);

    reopen();
    // 42 is only in the model. It must be gone after the load, which shows that loading replaces
    // the model's content instead of adding to it.
    favourites->add (42, false);
    service->favourites().loadFavourites();

    EXPECT_EQ (favourites->getIds(), std::set<int> ({ 1, 3 }));
    EXPECT_EQ (favourites->getLastChangedId(), FavouritesModel::anyFileChanged)
        << "every item looks again after a reload, not only the last one read";

    service->favourites().clearFavourites();
    service->favourites().loadFavourites();
    EXPECT_TRUE (favourites->isEmpty());
    EXPECT_EQ (favourites->getLastChangedId(), FavouritesModel::anyFileChanged);
    EXPECT_TRUE (test::queryRows (databaseFile, "SELECT * FROM favourites").empty());
}

TEST_F (FavouritesStorage, AFailedBatchWritesNoFavouriteAtAll)
{
    // The refused id stands between two good ones. SQLite's ABORT undoes only the statement that
    // failed, so an insert already made for 1 must be rolled back with the batch.
    exec ("CREATE TRIGGER refuse_seven BEFORE INSERT ON favourites WHEN NEW.file_id = 7 "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    const test::LogCapture log;
    service->favourites().setFavourites ({ 1, 7, 9 }, true);

    EXPECT_TRUE (test::queryRows (databaseFile, "SELECT * FROM favourites").empty());
    EXPECT_TRUE (log.text().contains ("LocalDataService:: Error setting favourites refused"));
}

TEST_F (FavouritesStorage, SelectionTimesAndFilePropertiesPersist)
{
    exec ("INSERT INTO files (id, hash, path, status, name) VALUES (4, '', '.', 1, 'a.wav')");

    // The stored time is in milliseconds and must lie between the two clock readings.
    const auto before = juce::Time::currentTimeMillis();
    service->favourites().setFileSelectedTime (4);
    const auto after = juce::Time::currentTimeMillis();

    const test::LogCapture log;
    service->favourites().setFileSelectedTime (404);
    EXPECT_FALSE (log.text().contains ("selection_time"));

    // Quotes, a two-byte UTF-8 character and the LIKE wildcards must all come back unchanged.
    const auto quoted = juce::String::fromUTF8 ("0.5 \"\xc3\xa9\" '%_");
    service->favourites().setFileInfo (7, "startPoint", "0.25");
    // A second value for the same file and key replaces the first. File 7 has no row in files, and
    // its properties are stored all the same.
    service->favourites().setFileInfo (7, "startPoint", quoted);
    service->favourites().setFileInfo (7, "endMarkerEnabled", "off");

    reopen();

    const auto time = std::stoll (test::queryText (databaseFile, "SELECT selected_time FROM files WHERE id = 4"));
    EXPECT_GE (time, before);
    EXPECT_LE (time, after);

    const auto info = service->favourites().getFileInfo (7);
    const std::map<juce::String, juce::String> expected { { "startPoint", quoted }, { "endMarkerEnabled", "off" } };
    EXPECT_EQ (info, expected);
    EXPECT_TRUE (service->favourites().getFileInfo (8).empty());
}

TEST_F (FavouritesStorage, UserProductsGroupByAccountInRowOrder)
{
    EXPECT_TRUE (service->favourites().getUserProductMap().empty());

    // u1 gets 11, 10, 11: the values are neither sorted nor made unique, and the row of u2 in
    // between does not split the group.
    exec ("INSERT INTO user_products VALUES ('u1', 11), ('u2', 5), ('u1', 10), ('u1', 11)");
    const auto products = service->favourites().getUserProductMap();

    ASSERT_EQ (products.size(), 2u);
    EXPECT_EQ (products.at ("u1"), std::vector<juce::int64> ({ 11, 10, 11 }));
    EXPECT_EQ (products.at ("u2"), std::vector<juce::int64> ({ 5 }));
}

TEST_F (FavouritesStorage, FailuresAreLoggedAndNeverThrown)
{
    // With the statements released, each call below fails, which exercises the error paths on an
    // intact database file.
    service->lifecycle().releaseStatements();
    const test::LogCapture log;

    EXPECT_NO_THROW (service->favourites().setFavourite (true, 1));
    EXPECT_NO_THROW (service->favourites().loadFavourites());
    EXPECT_NO_THROW (service->favourites().setFileInfo (1, "endPoint", "1"));
    // The reading calls report a failure as an empty result, so only the log tells it from having
    // no data.
    EXPECT_TRUE (service->favourites().getFileInfo (1).empty());
    EXPECT_TRUE (service->favourites().getUserProductMap().empty());

    const auto text = log.text();
    EXPECT_TRUE (text.contains ("LocalDataService:: Error setting favourite "));
    EXPECT_TRUE (text.contains ("LocalDataService:: Error getting all favourites "));
    EXPECT_TRUE (text.contains ("LocalDataService:: Exception setting sample property "));
    EXPECT_TRUE (text.contains ("LocalDataService:: Exception getting sample properties "));
    EXPECT_TRUE (text.contains ("LocalDataService:: exception getting user product map "));
}

} // namespace vexa
