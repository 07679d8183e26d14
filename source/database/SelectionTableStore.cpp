/*
 * Keeps sets of file ids in database tables of their own, so that a large selection can be named
 * in SQL instead of listed. Filling a table, from an id set or from a search, checks the name,
 * opens a savepoint, empties the table, inserts and commits. Removing an id is a single statement
 * and needs no savepoint. These writes turn an exception into a log line and false, while the path
 * lookup lets it out.
 */
#include "database/SelectionTableStore.h"

#include "database/LocalSearchService.h"
#include "database/StorageHelpers.h"
#include "database/WriterSavepoint.h"
#include "state/LibraryState.h"

#include <stdexcept>

namespace vexa
{

namespace
{
    constexpr const char* savepointName = "selectionTable";

    // A table name can't be bound as a value, so it goes into the text and has to pass this check
    // first. The exception for a bad name is thrown inside the callers' try blocks, which makes it
    // a failed write.
    juce::String quotedSelectionTable (const juce::String& tableName)
    {
        if (! LocalSearchService::isSelectionTableName (tableName))
            throw std::invalid_argument ("not a selection table name: " + tableName.toStdString());

        return "`" + tableName + "`";
    }

    // An existing table keeps its rows through the CREATE, so the DELETE is what makes this a
    // replacement; a leftover id would otherwise collide with the primary key. Call it inside a
    // savepoint, or a failed fill loses the old selection.
    void createSelectionTable (SQLite::Database& database, const juce::String& quotedName)
    {
        database.exec (("CREATE TABLE IF NOT EXISTS " + quotedName + " (`id` INTEGER, PRIMARY KEY(`id`))").toStdString());
        database.exec (("DELETE FROM " + quotedName).toStdString());
    }
}

SelectionTableStore::SelectionTableStore (WriterConnection& connectionToUse, const LibraryState& state, MainLog& logToUse)
    : connection (connectionToUse), libraryState (state), log (logToUse)
{
}

bool SelectionTableStore::removeId (const juce::String& tableName, int fileId)
{
    auto writer = connection.access();

    try
    {
        SQLite::Statement statement (writer.database(), ("DELETE FROM " + quotedSelectionTable (tableName) + " WHERE id = ?").toStdString());
        statement.bind (1, fileId);
        // Exactly one deleted row counts as success, so an id that wasn't in the table gives false
        // without a log line.
        return statement.exec() == 1;
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception removing ID from temporary table " + juce::String (e.what()));
        return false;
    }
}

bool SelectionTableStore::writeIds (const juce::String& tableName, const FileIdSet& ids)
{
    auto writer = connection.access();

    try
    {
        const auto name = quotedSelectionTable (tableName);
        WriterSavepoint write (connection, savepointName);
        createSelectionTable (writer.database(), name);

        SQLite::Statement insert (writer.database(), ("INSERT INTO " + name + " (id) VALUES (?)").toStdString());

        for (auto id : ids)
        {
            // A statement that has run must be reset before SQLite accepts a new value for it.
            insert.reset();
            insert.bind (1, id);
            insert.exec();
        }

        write.commit();
        return true;
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception writing selection IDs to temporary table " + juce::String (e.what()));
        return false;
    }
}

bool SelectionTableStore::fillFromQuery (const juce::String& tableName, const SearchQuery& query)
{
    auto writer = connection.access();

    try
    {
        const auto name = quotedSelectionTable (tableName);
        const auto idQuery = LocalSearchService::buildIdQuery (query, -1, -1);

        WriterSavepoint write (connection, savepointName);
        createSelectionTable (writer.database(), name);

        SQLite::Statement insert (writer.database(), ("INSERT INTO " + name + " " + idQuery.getText()).toStdString());
        // The text put in front of the search holds no placeholders, so the search's own values
        // keep their positions.
        idQuery.bindTo (insert);
        insert.exec();

        write.commit();
        return true;
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception creating temporary table from query " + juce::String (e.what()));
        return false;
    }
}

juce::Array<juce::File> SelectionTableStore::getFilePaths (const FileIdSet& ids, int maxPaths)
{
    auto writer = connection.access();

    // Program-made integers only.
    juce::StringArray idTexts;
    // An empty set gives "IN ()", which SQLite accepts and which matches nothing.
    for (auto id : ids)
        idTexts.add (juce::String (id));

    SQLite::Statement statement (writer.database(),
        ("SELECT source_id, path, name FROM files WHERE id IN (" + idTexts.joinIntoString (",") + ") ORDER BY name LIMIT "
         + juce::String (maxPaths)).toStdString());

    juce::Array<juce::File> paths;

    while (statement.executeStep())
        paths.add (libraryState.getSourceFile (statement.getColumn (0).getInt(),
                                               storage::textOf (statement.getColumn (1)),
                                               storage::textOf (statement.getColumn (2))));

    return paths;
}

} // namespace vexa
