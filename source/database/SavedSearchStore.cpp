/*
 * Stores saved searches in their table and passes each outcome to the model updater. The public
 * methods pair a private database step with a call to the updater; the private step takes the
 * writer access, catches and logs statement errors, and reports failure in its return value. That
 * access ends when the private step returns, so the updater is called after it is released.
 */
#include "database/SavedSearchStore.h"

#include "database/ModelUpdater.h"
#include "database/StorageHelpers.h"

namespace vexa
{

SavedSearchStore::SavedSearchStore (WriterConnection& connectionToUse, ModelUpdater& modelsToUse, MainLog& logToUse)
    : connection (connectionToUse),
      models (modelsToUse),
      log (logToUse)
{
    connection.define ({
        { StatementId::selectSavedSearches, "SELECT * FROM saved_searches" },
        { StatementId::insertSavedSearch,   "INSERT INTO saved_searches (name, location_state_xml, search_state_xml) VALUES (:NAME, :LOCATIONXML, :SEARCHXML)" },
        { StatementId::updateSavedSearch,   "UPDATE saved_searches SET name = :NAME, location_state_xml = :LOCATIONXML, search_state_xml = :SEARCHXML WHERE id = :ID" },
        { StatementId::deleteSavedSearch,   "DELETE FROM saved_searches WHERE id = :ID" },
    });
}

void SavedSearchStore::load()
{
    models.savedSearchesLoaded (readAll());
}
void SavedSearchStore::update (const SavedSearchEntry& entry)
{
    if (write (entry)) models.savedSearchUpdated (entry);
}
void SavedSearchStore::remove (int id)
{
    if (erase (id)) models.savedSearchDeleted (id);
}

void SavedSearchStore::add (const juce::String& name, const juce::String& searchXml, const juce::String& locationXml)
{
    // The updater is called in both cases, unlike in update and remove: a failed insert reaches it
    // as an empty optional.
    models.savedSearchAdded (insert (name, searchXml, locationXml));
}

std::optional<std::vector<SavedSearchEntry>> SavedSearchStore::readAll()
{
    auto writer = connection.access();
    std::optional<std::vector<SavedSearchEntry>> entries;

    try
    {
        auto& statement = writer.statement (StatementId::selectSavedSearches);
        // Set only once the statement is there, which separates two failures: without a statement
        // the result is nullopt, while an error after two rows returns those two.
        entries.emplace();

        while (statement.executeStep())
        {
            SavedSearchEntry entry;
            // Columns are read by name, so SELECT * may return them in any order, but renaming one
            // makes the read throw.
            entry.id = statement.getColumn ("id").getInt();
            entry.name = storage::textOf (statement.getColumn ("name"));
            entry.searchStateXml = storage::textOf (statement.getColumn ("search_state_xml"));
            entry.locationStateXml = storage::textOf (statement.getColumn ("location_state_xml"));
            entries->push_back (entry);
        }
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: exception reading saved searches " + juce::String (e.what()));
    }

    return entries;
}

std::optional<SavedSearchEntry> SavedSearchStore::insert (const juce::String& name, const juce::String& searchXml, const juce::String& locationXml)
{
    auto writer = connection.access();

    try
    {
        auto& statement = writer.statement (StatementId::insertSavedSearch);
        statement.bind (":NAME", name.toStdString());
        statement.bind (":SEARCHXML", searchXml.toStdString());
        statement.bind (":LOCATIONXML", locationXml.toStdString());
        statement.exec();

        SavedSearchEntry entry;
        // SQLite keeps the last rowid per connection, so it is read under the same writer access
        // as the insert; another insert between them would give its id instead. The id column must
        // be the rowid for this to match what readAll returns.
        entry.id = (int) writer.database().getLastInsertRowid();
        entry.name = name;
        entry.searchStateXml = searchXml;
        entry.locationStateXml = locationXml;
        return entry;
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: exception writing saved search " + juce::String (e.what()));
    }

    return std::nullopt;
}

// True means the statement ran, not that a row matched: an unknown id changes no rows and still
// returns true.
bool SavedSearchStore::write (const SavedSearchEntry& entry)
{
    auto writer = connection.access();

    try
    {
        auto& statement = writer.statement (StatementId::updateSavedSearch);
        statement.bind (":ID", entry.id);
        statement.bind (":NAME", entry.name.toStdString());
        statement.bind (":SEARCHXML", entry.searchStateXml.toStdString());
        statement.bind (":LOCATIONXML", entry.locationStateXml.toStdString());
        statement.exec();
        return true;
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: exception replacing saved search " + juce::String (e.what()));
        return false;
    }
}

// As in write, an id already gone counts as success, so the updater is still told to delete it.
bool SavedSearchStore::erase (int id)
{
    auto writer = connection.access();

    try
    {
        auto& statement = writer.statement (StatementId::deleteSavedSearch);
        statement.bind (":ID", id);
        statement.exec();
        return true;
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: exception deleting saved search " + juce::String (e.what()));
        return false;
    }
}

} // namespace vexa
