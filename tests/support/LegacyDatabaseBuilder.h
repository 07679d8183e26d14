/*
 * Creates a SQLite file with the schema of one chosen version and lets a test fill it with rows.
 * The constructor runs over a static list of tables, turns each one that exists at that version
 * into a CREATE TABLE statement, then adds indices and an appmeta row. Columns and constraints
 * carry the range of versions they belong to, so one list serves all versions. Rows inserted later
 * are matched against the columns really present in the file, which lets a test pass the same row
 * at different versions.
 */
#pragma once

#include "state/StringHash.h"

#include <juce_core/juce_core.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <map>
#include <string>
#include <vector>

namespace vexa::test
{

// Builds a sample database as an earlier release left it at a given schema
// version: every table and column with the version that brought it, written
// down here on their own rather than taken from the migration script.
class LegacyDatabaseBuilder
{
public:
    // The file must not hold these tables yet: the CREATE statements have no IF NOT EXISTS, so a
    // second builder on the same file throws from exec.
    LegacyDatabaseBuilder (const juce::File& file, int schemaVersion)
        : version (schemaVersion), db (file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
    {
        // WAL mode is stored in the database file, so a later connection finds it in that mode
        // too.
        db.exec ("PRAGMA journal_mode=WAL");

        // At version 0 this skips sample_meta (1), saved_searches (15), tag_excludes (25) and
        // user_products (26); at 15 only the last two are missing. The indices below need files
        // and file_tags, which are there from version 0.
        for (const auto& table : tables())
            if (version >= table.since)
                db.exec (createStatement (table));

        // Indices an earlier release kept: the old ones that version 2 drops, and
        // some of today's names that rebuilt tables must not trip over.
        if (version < 2)
        {
            db.exec ("CREATE INDEX file_paths ON files (path)");
            db.exec ("CREATE INDEX ft_names ON file_tags (file_name)");
        }
        else
        {
            db.exec ("CREATE INDEX `files_name` ON `files` (`name` COLLATE NOCASE)");
            db.exec ("CREATE INDEX `file_tags_file_id` ON `file_tags` (`file_id`)");
        }

        // Version 0 has no dbversion row at all, only lastUpdated, so a reader has to treat the
        // missing row as a case of its own. Version 7 stores the text '7', as the value column is
        // TEXT.
        if (version > 0)
            insert ("appmeta", { { "name", "'dbversion'" }, { "value", "'" + std::to_string (version) + "'" } });
        else
            insert ("appmeta", { { "name", "'lastUpdated'" }, { "value", "'1500000000000'" } });
    }

    int getVersion() const noexcept { return version; }
    SQLite::Database& database() noexcept { return db; }

    // Inserts the columns of the row that exist at this version; values are SQL literals.
    void insert (const std::string& table, const std::map<std::string, std::string>& row)
    {
        // Both lists grow in the same pass, which keeps each value at the position of its column.
        std::string names, values;

        for (const auto& [column, value] : row)
        {
            // A column unknown at this version is dropped without an error: tag_hash for tag_names
            // goes in at version 7 but is left out at 6. If no column remains, the statement has
            // empty lists and exec throws, which is also what happens for a table that does not
            // exist yet.
            if (! hasColumn (table, column))
                continue;

            names += (names.empty() ? "`" : ", `") + column + "`";
            // Values are spliced in as they are, so text has to come through quoted(), and a
            // missing value is written as NULL, not as an empty string.
            values += (values.empty() ? "" : ", ") + value;
        }

        db.exec ("INSERT INTO `" + table + "` (" + names + ") VALUES (" + values + ")");
    }

    bool hasColumn (const std::string& table, const std::string& column)
    {
        // Asks the file itself rather than tables(), so columns a test has added or dropped
        // through database() count as well. An unknown table gives no rows, hence a count of 0 and
        // false.
        SQLite::Statement query (db, "SELECT count(*) FROM pragma_table_info(?) WHERE name = ?");
        query.bind (1, table);
        query.bind (2, column);
        return query.executeStep() && query.getColumn (0).getInt() > 0;
    }

    bool hasTable (const std::string& table)
    {
        // The type filter keeps an index of the same name from counting as a table.
        SQLite::Statement query (db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name = ?");
        query.bind (1, table);
        return query.executeStep() && query.getColumn (0).getInt() > 0;
    }

    static std::string quoted (const juce::String& text)
    {
        // Doubling the single quotes keeps the literal closed where it should be: O'Neil becomes
        // 'O''Neil'.
        return "'" + text.replace ("'", "''").toStdString() + "'";
    }

    static std::string hashOf (const juce::String& name)
    {
        // Decimal digits without quotes, so insert() stores an integer.
        return std::to_string (stringHash (name));
    }

private:
    // Present while since <= version < until. A column whose declaration changed is listed twice
    // with ranges that meet: filesources.id ends at 18 and starts again at 18, so 17 gets the
    // first form and 18 the second. Ranges that overlapped would give a duplicate column. The
    // default until lies above every version used in the list.
    struct Column
    {
        std::string name, declaration;
        int since = 0, until = 1000;
    };

    // Constraints reuse Column with an empty name, and are kept apart because SQLite accepts table
    // constraints only after the last column.
    struct Table
    {
        std::string name;
        int since = 0;
        std::vector<Column> columns;
        std::vector<Column> constraints;
    };

    std::string createStatement (const Table& table) const
    {
        std::string sql = "CREATE TABLE `" + table.name + "` (";
        bool first = true;

        for (const auto& column : table.columns)
        {
            if (version < column.since || version >= column.until)
                continue;

            // The backticks are needed for names that are SQL keywords, such as order. An empty
            // declaration is valid and makes a column without a type, as for tags.type from
            // version 24.
            sql += (first ? "`" : ", `") + column.name + "` " + column.declaration;
            first = false;
        }

        // Each constraint starts with a comma, which relies on at least one column having been
        // written before it. For tags, PRIMARY KEY(`id`) begins at 7, just where the id column
        // loses its own PRIMARY KEY, so there is never a second one.
        for (const auto& constraint : table.constraints)
            if (version >= constraint.since && version < constraint.until)
                sql += ", " + constraint.declaration;

        return sql + ")";
    }

    static const std::vector<Table>& tables()
    {
        // An entry without numbers lasts from 0 on. The order of entries is the column order in
        // the created table.
        static const std::vector<Table> all {
            { "appmeta", 0, { { "name", "TEXT NOT NULL UNIQUE" }, { "value", "TEXT NOT NULL" } }, {} },
            { "filesources", 0,
              { { "id", "INTEGER PRIMARY KEY", 0, 18 }, { "id", "INTEGER PRIMARY KEY AUTOINCREMENT", 18 },
                { "name", "TEXT" }, { "path", "TEXT", 0, 18 }, { "path", "TEXT UNIQUE", 18 }, { "status", "INTEGER" },
                { "file_count", "INTEGER" }, { "tagged_count", "INTEGER" }, { "analysed_count", "INTEGER" },
                { "order", "INTEGER DEFAULT NULL", 18 }, { "product_id", "INTEGER DEFAULT NULL", 22 } }, {} },
            { "folders", 0,
              { { "id", "INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE", 10 }, { "path", "TEXT NOT NULL UNIQUE" },
                { "source_id", "INTEGER" }, { "last_modified", "TEXT" }, { "parent_id", "", 23 }, { "child_count", "", 23 } }, {} },
            { "files", 0,
              { { "id", "INTEGER PRIMARY KEY AUTOINCREMENT" }, { "hash", "TEXT NOT NULL" }, { "path", "TEXT NOT NULL" },
                { "status", "INTEGER" }, { "timestamp", "INTEGER" }, { "source_id", "INTEGER" }, { "name", "TEXT" },
                { "length", "INTEGER" }, { "loop", "INTEGER" }, { "folder_id", "INTEGER", 10 },
                { "selected_time", "INTEGER DEFAULT NULL", 16 }, { "filesize", "INTEGER DEFAULT NULL", 17 },
                { "date_added", "INTEGER DEFAULT NULL", 17 }, { "download_url", "TEXT DEFAULT NULL", 21 },
                { "preview_url", "TEXT DEFAULT NULL", 21 } }, {} },
            { "file_tags", 0,
              { { "id", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT" }, { "file_id", "INTEGER NOT NULL" }, { "tag_id", "INTEGER" },
                { "file_path", "TEXT NOT NULL" }, { "file_name", "TEXT NOT NULL" }, { "source_id", "INTEGER" },
                { "length", "INTEGER" }, { "loop", "INTEGER" }, { "tag_hash", "INTEGER NOT NULL", 7 },
                { "folder_id", "INTEGER", 10 }, { "filesize", "INTEGER DEFAULT NULL", 17 }, { "date_added", "INTEGER DEFAULT NULL", 17 } },
              { { "", "CONSTRAINT `fid_tid_unique` UNIQUE(`file_id`,`tag_id`)", 17 } } },
            { "tags", 0,
              { { "id", "INTEGER PRIMARY KEY", 0, 7 }, { "id", "INTEGER NOT NULL UNIQUE", 7 }, { "name", "TEXT NOT NULL", 0, 7 },
                { "name", "TEXT NOT NULL UNIQUE", 7 }, { "parent_id", "INTEGER" }, { "use_count", "INTEGER" },
                { "deleted", "INTEGER DEFAULT 0", 6 }, { "tag_hash", "INTEGER UNIQUE", 7 }, { "type", "", 24 } },
              { { "", "PRIMARY KEY(`id`)", 7 } } },
            { "tag_names", 0,
              { { "tag_id", "INTEGER NOT NULL" }, { "name", "TEXT NOT NULL" }, { "deleted", "INTEGER DEFAULT 0", 6 },
                { "tag_hash", "INTEGER NOT NULL", 7 } }, {} },
            { "tag_excludes", 25,
              { { "tag_id", "INTEGER NOT NULL" }, { "exclude", "TEXT NOT NULL" }, { "deleted", "INTEGER DEFAULT 0" },
                { "tag_hash", "INTEGER NOT NULL" } }, {} },
            { "favourites", 0, { { "file_id", "INTEGER NOT NULL UNIQUE" } }, {} },
            { "file_info", 0, { { "id", "INTEGER" }, { "property", "TEXT" }, { "value", "TEXT" } }, { { "", "UNIQUE(`id`, `property`)" } } },
            { "sample_meta", 1,
              { { "id", "INTEGER NOT NULL PRIMARY KEY" }, { "tempo", "REAL" }, { "key", "TEXT", 0, 14 }, { "key", "INTEGER", 14 },
                { "length", "INTEGER" }, { "loop", "INTEGER" }, { "playback_mode", "INTEGER", 11, 14 },
                { "use_filters", "INTEGER DEFAULT 0", 19 }, { "lowpass_cutoff", "INTEGER DEFAULT 140.0", 19 },
                { "lowpass_resonance", "INTEGER DEFAULT 1.0", 19 }, { "lowpass_slope", "INTEGER DEFAULT 0", 19 },
                { "highpass_cutoff", "INTEGER DEFAULT 0.0", 19 }, { "highpass_resonance", "INTEGER DEFAULT 1.0", 19 },
                { "highpass_slope", "INTEGER DEFAULT 0", 19 }, { "fade_in", "INTEGER DEFAULT 0.0", 19 },
                { "fade_out", "INTEGER DEFAULT 0.0", 19 }, { "gain", "INTEGER DEFAULT 1.0", 19 },
                { "peak_level", "INTEGER DEFAULT -1", 20 } }, {} },
            { "saved_searches", 15,
              { { "id", "INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT" }, { "name", "TEXT" }, { "location_state_xml", "TEXT" },
                { "search_state_xml", "TEXT" } }, {} },
            { "user_products", 26, { { "user_id", "TEXT NOT NULL" }, { "product_id", "INTEGER NOT NULL" } }, {} },
        };

        return all;
    }

    int version;
    // Stays open as long as the builder. Under WAL, committed rows may sit in the side file until
    // the connection closes, so copying the database file alone before then can miss them.
    SQLite::Database db;
};

} // namespace vexa::test
