#pragma once

#include <juce_core/juce_core.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <string>
#include <vector>

namespace vexa::test
{

// A connection of the test's own to a database file, outside the service. It
// waits for the service's writer as the service's own connections do, so a
// check made while a write lands isn't refused as "database is locked".
inline SQLite::Database openDirectly (const juce::File& file, int flags = SQLite::OPEN_READWRITE)
{
    return SQLite::Database (file.getFullPathName().toStdString(), flags, 30000);
}

// Every row of a query, each column as text ("NULL" for null), joined by "|".
inline std::vector<std::string> queryRows (SQLite::Database& db, const std::string& sql)
{
    std::vector<std::string> rows;
    SQLite::Statement query (db, sql);

    while (query.executeStep())
    {
        std::string row;

        for (int i = 0; i < query.getColumnCount(); ++i)
        {
            if (i > 0)
                row += "|";

            row += query.getColumn (i).isNull() ? std::string ("NULL") : std::string (query.getColumn (i).getText());
        }

        rows.push_back (row);
    }

    return rows;
}

inline std::string queryText (SQLite::Database& db, const std::string& sql)
{
    const auto rows = queryRows (db, sql);
    return rows.empty() ? std::string() : rows.front();
}

inline std::vector<std::string> queryRows (const juce::File& file, const std::string& sql)
{
    auto db = openDirectly (file, SQLite::OPEN_READONLY);
    return queryRows (db, sql);
}

inline std::string queryText (const juce::File& file, const std::string& sql)
{
    auto db = openDirectly (file, SQLite::OPEN_READONLY);
    return queryText (db, sql);
}

// The names of the file's own tables (SQLite's internal ones left out), sorted.
inline std::vector<std::string> tableNames (const juce::File& file)
{
    return queryRows (file, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' ORDER BY name");
}

inline std::vector<std::string> indexNames (const juce::File& file)
{
    return queryRows (file, "SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_autoindex%' ORDER BY name");
}

} // namespace vexa::test
