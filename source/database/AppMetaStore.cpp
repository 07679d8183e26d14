/*
 * Mirrors the appmeta table in a value tree, so that get needs no database access. load fills the
 * tree and set writes through to both. The schema version is also kept as a number: writeDbVersion
 * changes only the table and noteMigratedVersion only what is in memory, so a version change needs
 * both.
 */
#include "database/AppMetaStore.h"

#include "database/WriterSavepoint.h"
#include "database/StorageHelpers.h"

namespace vexa
{

AppMetaStore::AppMetaStore (WriterConnection& connectionToUse, MainLog& log)
    : connection (connectionToUse), mainLog (log)
{
    connection.define ({
        { StatementId::replaceAppMeta, "REPLACE INTO appmeta VALUES (?, ?)" },
        { StatementId::selectAppMeta,  "SELECT * FROM appmeta" },
    });
}

bool AppMetaStore::load (bool reload)
{
    // Taken in the same order as in set; the reverse order here could deadlock against it.
    auto writer = connection.access();
    const juce::ScopedLock sl (lock);

    if (loaded && ! reload)
        return true;

    const auto readAll = [this, &writer]
    {
        juce::ValueTree meta (metaType);
        auto& query = writer.statement (StatementId::selectAppMeta);

        while (query.executeStep())
        {
            const auto key = storage::textOf (query.getColumn (0));
            const auto value = storage::textOf (query.getColumn (1));

            // A property name can't be empty, so such a row stays out of the copy.
            if (key.isEmpty())
                continue;

            meta.setProperty (key, value, nullptr);

            if (key == "dbversion")
                dbversion = value.getIntValue();
        }

        // Ends the read so that the shared statement can be run again, as happens below after the
        // defaults are written.
        query.tryReset();
        return meta;
    };

    bool readOk = false;

    try
    {
        auto meta = readAll();

        // Read a second time so that the copy holds what the table has. If the defaults couldn't
        // be written, that read finds nothing either and the copy is an empty META child.
        if (meta.getNumProperties() == 0)
        {
            createDefaults();
            meta = readAll();
        }

        // Replaced only once the reading has succeeded: an exception above leaves the earlier copy
        // in place.
        root.removeAllChildren (nullptr);
        root.appendChild (meta, nullptr);
        readOk = true;
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Couldn't create app meta " + juce::String (e.what()));
    }

    loaded = true;
    return readOk;
}

void AppMetaStore::createDefaults()
{
    log ("LocalDataService:: Creating app meta");

    try
    {
        // Both rows are committed together or not at all. load already holds the writer when it
        // calls this, so access() is taken again on the same thread.
        WriterSavepoint transaction (connection, "createDefaultAppMeta");
        auto writer = connection.access();

        const auto write = [&writer] (const char* key, const juce::String& value)
        {
            auto& statement = writer.statement (StatementId::replaceAppMeta);
            statement.bind (1, key);
            statement.bind (2, value.toStdString());
            statement.exec();
        };

        write ("tags", "0");
        write ("lastUpdated", juce::String (juce::Time::currentTimeMillis()));
        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: Couldn't create app meta " + juce::String (e.what()));
    }
}

void AppMetaStore::clear()
{
    const juce::ScopedLock sl (lock);
    dbversion = 0;
    root.removeAllChildren (nullptr);
    loaded = false;
}

juce::String AppMetaStore::get (const juce::String& key) const
{
    const juce::ScopedLock sl (lock);
    // Before the first load there is no META child; the invalid tree then gives an empty string
    // rather than an error.
    return root.getChildWithName (metaType).getProperty (key).toString();
}

void AppMetaStore::set (const juce::String& key, const juce::String& value)
{
    auto writer = connection.access();
    const juce::ScopedLock sl (lock);

    try
    {
        auto& statement = writer.statement (StatementId::replaceAppMeta);
        statement.bind (1, key.toStdString());
        statement.bind (2, value.toStdString());
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log ("LocalDataService:: exception updating appmeta table " + juce::String (e.what()));
        return;
    }

    auto meta = root.getChildWithName (metaType);

    // Without a loaded copy only the table changes, and the next load picks the value up.
    if (meta.isValid() && key.isNotEmpty())
        meta.setProperty (key, value, nullptr);
}

void AppMetaStore::writeDbVersion (int version)
{
    auto writer = connection.access();
    // The version is an integer, so it can go into the SQL text without quoting or binding.
    writer.database().exec ("REPLACE INTO appmeta VALUES ('dbversion'," + std::to_string (version) + ")");
}

void AppMetaStore::noteMigratedVersion (int version)
{
    const juce::ScopedLock sl (lock);
    // The number is set even when no copy is loaded; the property follows only if there is a tree
    // to hold it.
    dbversion = version;
    auto meta = root.getChildWithName (metaType);

    if (meta.isValid())
        meta.setProperty ("dbversion", juce::String (version), nullptr);
}

void AppMetaStore::log (const juce::String& text) const
{
    mainLog.log (text);
}

} // namespace vexa
