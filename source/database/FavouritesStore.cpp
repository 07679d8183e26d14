/*
 * Reads and writes small per-file tables through statements registered once with the shared writer
 * connection and fetched by id in each operation. An operation takes access to the writer, binds,
 * runs, and lets go when its try block ends. Errors stop there: they are logged, a write returns
 * nothing to tell of it, and a read returns what it had gathered so far. Only loading the
 * favourites touches the model.
 */
#include "database/FavouritesStore.h"

#include "database/ModelUpdater.h"
#include "database/StorageHelpers.h"
#include "database/WriterSavepoint.h"

namespace vexa
{

using namespace storage;

FavouritesStore::FavouritesStore (WriterConnection& connectionToUse, ModelUpdater& modelsToUse, MainLog& logToUse)
    : connection (connectionToUse),
      models (modelsToUse),
      log (logToUse)
{
    // The REPLACE statements name no columns, so their value counts must match the tables'
    // columns. The SELECT * results are read by position below, so column order matters as well.
    connection.define ({
        { StatementId::replaceFavourite,       "REPLACE INTO favourites VALUES (?)" },
        { StatementId::deleteFavourite,        "DELETE FROM favourites WHERE file_id = ?" },
        { StatementId::selectFavourites,       "SELECT * FROM favourites" },
        { StatementId::deleteAllFavourites,    "DELETE FROM favourites" },
        { StatementId::updateFileSelectedTime, "UPDATE files SET selected_time = :TIME WHERE id = :ID" },
        { StatementId::replaceFileInfo,        "REPLACE INTO file_info VALUES (?, ?, ?)" },
        { StatementId::selectFileInfo,         "SELECT * FROM file_info WHERE id=?" },
        { StatementId::selectUserProducts,     "SELECT * FROM user_products" },
    });
}

void FavouritesStore::loadFavourites()
{
    // The read has given up its access to the writer by the time the model is told.
    models.favouritesLoaded (readFavourites());
}

std::vector<int> FavouritesStore::readFavourites()
{
    std::vector<int> ids;

    try
    {
        auto writer = connection.access();
        auto& statement = writer.statement (StatementId::selectFavourites);

        while (statement.executeStep())
            ids.push_back (statement.getColumn (0).getInt());
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Error getting all favourites " + juce::String (e.what()));
    }

    return ids;
}

void FavouritesStore::setFavourite (bool add, int fileId)
{
    try
    {
        auto writer = connection.access();
        auto& statement = writer.statement (add ? StatementId::replaceFavourite : StatementId::deleteFavourite);
        // Both statements take the file id as their only parameter, so one bind serves adding and
        // removing.
        statement.bind (1, fileId);
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Error setting favourite " + juce::String (e.what()));
    }
}

void FavouritesStore::setFavourites (const std::set<int>& fileIds, bool add)
{
    try
    {
        // Everything up to the commit belongs to one savepoint, and an exception on any id skips
        // that commit. It is declared before the writer access, so it is also destroyed after it.
        WriterSavepoint transaction (connection, "setFavourites");
        auto writer = connection.access();

        // The set gives each id once, in ascending order; an empty one runs no statement and still
        // commits.
        for (auto id : fileIds)
        {
            auto& statement = writer.statement (add ? StatementId::replaceFavourite : StatementId::deleteFavourite);
            statement.bind (1, id);
            statement.exec();
        }

        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Error setting favourites " + juce::String (e.what()));
    }
}

void FavouritesStore::clearFavourites()
{
    try
    {
        auto writer = connection.access();
        writer.statement (StatementId::deleteAllFavourites).exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Error clearing favourites " + juce::String (e.what()));
    }
}

void FavouritesStore::setFileSelectedTime (int fileId)
{
    try
    {
        auto writer = connection.access();
        auto& statement = writer.statement (StatementId::updateFileSelectedTime);
        // Milliseconds since 1970, bound as 64 bits because the value doesn't fit in an int. An id
        // with no row in files updates nothing and raises no error.
        statement.bind (":TIME", (int64_t) juce::Time::currentTimeMillis());
        statement.bind (":ID", fileId);
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: exception updating file selection_time " + juce::String (e.what()));
    }
}

void FavouritesStore::setFileInfo (int fileId, const juce::String& property, const juce::String& value)
{
    try
    {
        auto writer = connection.access();
        auto& statement = writer.statement (StatementId::replaceFileInfo);
        // Bound in the table's column order: file, property, value. getFileInfo reads the last two
        // back as columns 1 and 2.
        statement.bind (1, fileId);
        statement.bind (2, sqlText (property));
        statement.bind (3, sqlText (value));
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception setting sample property " + juce::String (e.what()));
    }
}

std::map<juce::String, juce::String> FavouritesStore::getFileInfo (int fileId)
{
    std::map<juce::String, juce::String> properties;

    try
    {
        auto writer = connection.access();
        auto& statement = writer.statement (StatementId::selectFileInfo);
        statement.bind (1, fileId);

        // emplace keeps the first value if a property comes up twice.
        while (statement.executeStep())
            properties.emplace (textOf (statement.getColumn (1)), textOf (statement.getColumn (2)));
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception getting sample properties " + juce::String (e.what()));
    }

    return properties;
}

std::map<juce::String, std::vector<juce::int64>> FavouritesStore::getUserProductMap()
{
    std::map<juce::String, std::vector<juce::int64>> products;

    try
    {
        auto writer = connection.access();
        auto& statement = writer.statement (StatementId::selectUserProducts);

        // The first row of an account creates its list and later ones append, so rows (a, 5), (b,
        // 7), (a, 9) give a: 5, 9 and b: 7. An account without rows has no entry.
        while (statement.executeStep())
            products[textOf (statement.getColumn (0))].push_back ((juce::int64) statement.getColumn (1).getInt64());
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: exception getting user product map " + juce::String (e.what()));
    }

    return products;
}

} // namespace vexa
