/*
 * Brings an older database file up to the version of the embedded migration script, inside one
 * savepoint. migrate parses the script, makes a backup, runs each version's lines in order, then
 * creates the indices and writes the version number before it commits. A line is either SQL or a
 * numbered call to a C++ step that works on sources, folders or tag hashes, or sets a flag. A
 * failure that reaches migrate rolls everything back, while some steps log their own errors and
 * let the migration go on. needsFactoryTagReset has its final value only after migrate has
 * returned.
 */
#include "database/MigrationService.h"

#include "database/AppMetaStore.h"
#include "database/StorageHelpers.h"
#include "database/SourceStore.h"
#include "database/WriterLifecycle.h"
#include "database/WriterSavepoint.h"
#include "state/StringHash.h"
#include "state/DataFolder.h"
#include "platform/MainLog.h"

#include <VexaBinaryData.h>

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <set>
#include <vector>

namespace vexa
{

namespace
{
    constexpr const char* headingPrefix = "--!";
    constexpr const char* stringHashFunctionName = "STRINGHASH";

    void stringHashFunction (sqlite3_context* context, int argc, sqlite3_value** argv)
    {
        if (argc != 1)
        {
            sqlite3_result_null (context);
            return;
        }

        // The text is fetched before its size: sqlite3_value_text may convert the value to UTF-8,
        // and sqlite3_value_bytes then gives the length of the converted text.
        const auto* text = reinterpret_cast<const char*> (sqlite3_value_text (argv[0]));
        const auto numBytes = (std::size_t) sqlite3_value_bytes (argv[0]);
        sqlite3_result_int64 (context, (sqlite3_int64) stringHash (text, numBytes));
    }

    juce::String binaryText (const char* data, int size)
    {
        return juce::String::fromUTF8 (data, size);
    }

    juce::String columnText (SQLite::Statement& statement, int column)
    {
        return storage::textOf (statement.getColumn (column));
    }

    // A folder of a source as the rows spell it: the root itself for ".".
    juce::String folderPathOf (const juce::String& root, const juce::String& relativePath)
    {
        return relativePath == "." ? root : root + juce::File::getSeparatorString() + relativePath;
    }
}

// The access is a temporary, so its writer lock ends with the initialiser while db goes on
// referring to the connection's database. The connection must therefore outlive this object.
MigrationService::MigrationService (WriterConnection& writerConnection, WriterLifecycle& lifecycleToUse, AppMetaStore& appMetaToUse,
                                    SourceStore& sourcesToUse, MainLog& log)
    : connection (writerConnection),
      lifecycle (lifecycleToUse),
      appMeta (appMetaToUse),
      sourceStore (sourcesToUse),
      mainLog (log),
      db (writerConnection.access().database())
{
}

MigrationService::~MigrationService() = default;

// Raised by custom step 0 and lowered again when migrate fails, because that step's version was
// undone with the rest.
bool MigrationService::needsFactoryTagReset() const noexcept
{
    return factoryTagReset;
}

void MigrationService::log (const juce::String& text)
{
    mainLog.log (text);
}

//==============================================================================

MigrationService::Script MigrationService::parseScript (const juce::String& text, MainLog* logTo)
{
    const auto write = [logTo] (const juce::String& line)
    {
        if (logTo != nullptr)
            logTo->log (line);
    };

    // Each statement must fit on one line, since every line that isn't blank, a heading or a
    // comment is stored as a statement of its own. Lines before the first heading are filed under
    // version 0, which migrate never runs.
    const auto lines = juce::StringArray::fromTokens (text, "\n", "");
    write ("MigrationService:: Migrations has " + juce::String (lines.size()) + " lines");

    Script script;
    juce::StringArray pending;
    int version = 0;

    const auto store = [&script, &pending] (int v)
    {
        // The first list given for a version is the one kept.
        if (! pending.isEmpty() && script.versions.find (v) == script.versions.end())
            script.versions[v] = pending;

        pending.clear();
    };

    for (auto line : lines)
    {
        line = line.trim();

        if (line.isEmpty())
            continue;

        if (line.startsWith (headingPrefix))
        {
            if (! pending.isEmpty())
                write ("MigrationService:: Storing migration statements " + juce::String (version));

            store (version);
            // The number is read from the fifth character on, so one character must stand between
            // the prefix and the number: "--! 12" gives 12.
            version = line.substring (4).trimStart().getIntValue();
            // Overwritten by each heading, so the target is the last heading's version and not the
            // highest; the headings must run upwards.
            script.targetVersion = version;
            write ("MigrationService:: Migration version header " + juce::String (version));
            continue;
        }

        if (line.startsWith ("--"))
            continue;

        write ("MigrationService:: Adding statement : " + line);
        pending.add (line);
    }

    store (version);
    return script;
}

// Returns the version the file ends at, or nothing if the migration failed and was rolled back. A
// file at or beyond the target is left alone and gets no backup.
std::optional<int> MigrationService::migrate (int currentVersion)
{
    const auto script = parseScript (binaryText (VexaBinaryData::migrations_sql, VexaBinaryData::migrations_sqlSize),
                                     &mainLog);
    const int target = script.targetVersion;

    if (currentVersion >= target)
        return currentVersion;

    // A negative version counts as 0: from -1 to a target of 3, versions 1, 2 and 3 run; from 2,
    // only 3 does.
    const int from = juce::jmax (0, currentVersion);

    // Taken before the savepoint opens, so it holds the file as it was. A backup that fails is
    // logged and the migration still runs.
    backupDatabase();
    log ("MigrationService:: DB is behind. Migrating : " + juce::String (currentVersion) + " to " + juce::String (target));

    // One transaction for every version, the indices and the version row: the
    // file either reaches the target or stays exactly as it was.
    try
    {
        WriterSavepoint transaction (connection, "migrate");

        for (int version = from + 1; version <= target; ++version)
        {
            log ("MigrationService:: Applying migration " + juce::String (version));
            const auto found = script.versions.find (version);

            // A gap in the script, or a heading with no statements under it, stops the whole
            // migration instead of being passed over.
            if (found == script.versions.end())
                throw SQLite::Exception ("no migration statements for version " + std::to_string (version), SQLITE_ERROR);

            runVersion (version, found->second);
        }

        // createIndices catches its own errors, so its false is turned into an exception here to
        // roll the versions back too.
        if (! createIndices())
            throw SQLite::Exception ("the indices could not be created", SQLITE_ERROR);

        appMeta.writeDbVersion (target);
        transaction.commit();
        return target;
    }
    catch (const std::exception& e)
    {
        // Rolled back as the transaction went out of scope.
        factoryTagReset = false;
        log ("MigrationService:: migration data exception: " + juce::String (e.what()));
        return std::nullopt;
    }
}

void MigrationService::runVersion (int, const juce::StringArray& lines)
{
    const juce::String customPrefix (customCallPrefix);

    for (const auto& line : lines)
    {
        log ("MigrationService:: DB Exec " + line);

        // The step number is read from character 12 on. getIntValue gives 0 for text that has no
        // number, and 0 is itself a valid step, so the number must not be left out.
        if (line.startsWith (customPrefix))
            callCustomCode (line.substring (12).trimStart().getIntValue());
        else
            db.exec (line.toStdString());
    }
}

void MigrationService::callCustomCode (int step)
{
    switch (step)
    {
        case 0:
            factoryTagReset = true;
            break;

        case 1:
            // Nested sources go first, so that folder ids are worked out only for the sources that
            // remain.
            mergeNestedSources();
            assignFolderIds();
            break;

        case 2:
            fixRenamedTagHashesV12();
            break;

        case 3:
            appMeta.set ("ask_key_scan", "1");
            break;

        case 4:
            createFolderParentIds();
            addChildCountToFolders();
            break;

        default:
            break;
    }
}

//==============================================================================

bool MigrationService::createIndices()
{
    log ("MigrationService:: Creating indices.");

    try
    {
        const auto script = binaryText (VexaBinaryData::indices_sql, VexaBinaryData::indices_sqlSize);

        for (auto line : juce::StringArray::fromTokens (script, "\n", ""))
        {
            line = line.trim();

            if (line.isEmpty() || line.startsWith (headingPrefix))
                continue;

            log ("Creating Index:" + line);
            db.exec (line.toStdString());
        }

        return true;
    }
    catch (const std::exception& e)
    {
        log ("MigrationService:: exception during createIndices : " + juce::String (e.what()));
        return false;
    }
}

// The function lasts only as long as this connection. migrate doesn't register it, so this must
// run before any SQL that calls STRINGHASH. The deterministic flag tells SQLite that equal input
// gives an equal result, which it requires of functions used in indices.
void MigrationService::registerStringHash()
{
    sqlite3_create_function_v2 (db.getHandle(), stringHashFunctionName, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                nullptr, &stringHashFunction, nullptr, nullptr, nullptr);
}

// Returns false without copying when there is no data folder, when the open database is the backup
// file itself or when it isn't a file on disk; a failed copy or move also gives false.
bool MigrationService::backupDatabase()
{
    const auto dataFolder = getDataFolder();

    if (dataFolder == juce::File())
        return false;

    const auto backup = dataFolder.getChildFile (backupFileName);
    const juce::File database (juce::String::fromUTF8 (db.getFilename().c_str()));

    if (backup == database || ! database.existsAsFile())
        return false;

    // Written beside the old backup and moved over it only when complete.
    const auto partial = dataFolder.getChildFile (juce::String (backupFileName) + ".part");
    partial.deleteFile();

    try
    {
        {
            // The inner scope ends the copy and closes the destination before the file is moved;
            // the copy is destroyed first, as it was declared last.
            SQLite::Database destination (partial.getFullPathName().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            SQLite::Backup copy (destination, db);

            if (copy.executeStep() != SQLITE_DONE)
                throw SQLite::Exception ("the database was busy", SQLITE_BUSY);
        }

        if (! partial.moveFileTo (backup))
            throw SQLite::Exception ("couldn't move the backup into place", SQLITE_CANTOPEN);

        return true;
    }
    catch (const std::exception& e)
    {
        log ("MigrationService:: backup failed: " + juce::String (e.what()));
        partial.deleteFile();
        return false;
    }
}

//==============================================================================
// Custom steps

void MigrationService::mergeNestedSources()
{
    std::map<int, juce::String> sources;

    {
        SQLite::Statement query (db, "SELECT id, path FROM filesources");

        while (query.executeStep())
            sources[query.getColumn (0).getInt()] = columnText (query, 1);
    }

    const auto separator = juce::File::getSeparatorChar();
    std::set<int> nested;

    // Compares every pair. /Music/Drums lies in /Music: it is longer, starts with it and has the
    // separator at index 6. /Music2 has a 2 there and stays. In a chain of three only the
    // outermost stays, and two equal paths both stay, as neither is longer.
    for (const auto& [idA, pathA] : sources)
        for (const auto& [idB, pathB] : sources)
            if (idA != idB && pathB.isNotEmpty() && pathA.length() > pathB.length()
                && pathA.startsWith (pathB) && pathA[pathB.length()] == separator)
                nested.insert (idA);

    if (nested.empty())
        return;

    // Only now do the tables these statements name exist in every older file.
    lifecycle.prepareSourceRemovalStatements();

    for (const auto id : nested)
        sourceStore.removeSource (id, false);

    db.exec ("UPDATE tags SET use_count = (SELECT COUNT(tag_id) FROM file_tags WHERE tags.id = file_tags.tag_id)");
}

// Gives file_tags and files rows their folder_id. Tag rows come first because they create folder
// rows that are still absent. File rows only look folders up, so they also find the ones just
// added, and a file whose folder is unknown keeps its old value.
void MigrationService::assignFolderIds()
{
    std::map<int, juce::String> sources;

    {
        SQLite::Statement query (db, "SELECT id, path FROM filesources");

        while (query.executeStep())
            sources[query.getColumn (0).getInt()] = columnText (query, 1);
    }

    std::map<std::pair<int, juce::String>, juce::int64> folders;

    {
        SQLite::Statement query (db, "SELECT id, path, source_id FROM folders");

        while (query.executeStep())
            folders[{ query.getColumn (2).getInt(), columnText (query, 1) }] = query.getColumn (0).getInt64();
    }

    struct Row
    {
        juce::int64 id;
        juce::String path;
        int sourceId;
    };

    const auto readRows = [this] (const char* sql)
    {
        // Rows are read into memory in full, so no read is still open on a table when it is
        // updated.
        std::vector<Row> rows;
        SQLite::Statement query (db, sql);

        while (query.executeStep())
            rows.push_back ({ query.getColumn (0).getInt64(), columnText (query, 1), query.getColumn (2).getInt() });

        return rows;
    };

    const auto writeFolderIds = [this] (const char* sql, const std::vector<std::pair<juce::int64, juce::int64>>& pairs)
    {
        SQLite::Statement update (db, sql);

        for (const auto& [rowId, folderId] : pairs)
        {
            update.reset();
            update.bind (1, (int64_t) folderId);
            update.bind (2, (int64_t) rowId);
            update.exec();
        }
    };

    std::vector<std::pair<juce::int64, juce::int64>> tagRowFolders;

    {
        SQLite::Statement insert (db, "INSERT OR IGNORE INTO folders (path, source_id, last_modified) VALUES (?, ?, datetime('now'))");
        SQLite::Statement lookUp (db, "SELECT id FROM folders WHERE path = ?");

        for (const auto& row : readRows ("SELECT id, file_path, source_id FROM file_tags"))
        {
            const auto source = sources.find (row.sourceId);

            if (source == sources.end())
                continue;

            const auto folderPath = folderPathOf (source->second, row.path);
            const auto known = folders.find ({ row.sourceId, folderPath });
            // Stays 0 for a source root that has no folder row: that folder is not created here,
            // and the tag row is written with 0.
            juce::int64 folderId = 0;

            if (known != folders.end())
            {
                folderId = known->second;
            }
            else if (row.path != ".")
            {
                insert.reset();
                insert.bind (1, folderPath.toStdString());
                insert.bind (2, row.sourceId);

                // An ignored insert reports no changed rows and leaves the last row id at that of
                // an earlier insert, so the id is read only after a real one.
                if (insert.exec() > 0)
                {
                    folderId = db.getLastInsertRowid();
                }
                else
                {
                    // The path is already a folder of another source.
                    lookUp.reset();
                    lookUp.bind (1, folderPath.toStdString());

                    if (lookUp.executeStep())
                        folderId = lookUp.getColumn (0).getInt64();
                }

                folders[{ row.sourceId, folderPath }] = folderId;
            }

            tagRowFolders.emplace_back (row.id, folderId);
        }
    }

    writeFolderIds ("UPDATE file_tags SET folder_id = ? WHERE id = ?", tagRowFolders);

    std::vector<std::pair<juce::int64, juce::int64>> fileFolders;

    for (const auto& row : readRows ("SELECT id, path, source_id FROM files"))
    {
        // A file of a source that is gone keeps -1; it can't be found or shown anyway.
        const auto source = sources.find (row.sourceId);

        if (source == sources.end())
            continue;

        const auto known = folders.find ({ row.sourceId, folderPathOf (source->second, row.path) });

        if (known != folders.end())
            fileFolders.emplace_back (row.id, known->second);
    }

    writeFolderIds ("UPDATE files SET folder_id = ? WHERE id = ?", fileFolders);
}

// Moves tag rows from the hash of Machine to that of Drum Machine. An error is logged and stops
// here, so the migration goes on; exceptions from assignFolderIds, by contrast, reach migrate and
// undo everything.
void MigrationService::fixRenamedTagHashesV12()
{
    try
    {
        SQLite::Statement update (db, "UPDATE file_tags SET tag_hash = ? WHERE tag_hash = ?");
        update.bind (1, (int64_t) stringHash (juce::String ("Drum Machine")));
        update.bind (2, (int64_t) stringHash (juce::String ("Machine")));
        update.exec();
    }
    catch (const std::exception& e)
    {
        log ("MigrationService:: exception during fixRenamedTagHashesV12 : " + juce::String (e.what()));
    }
}

// Finds parents from the path text alone. For /Samples/Drums/Kicks, replace gives the path's
// characters without separators, and rtrim strips those from the right until a separator stops it,
// leaving /Samples/Drums/. The folder whose path plus a separator equals that is the parent.
void MigrationService::createFolderParentIds()
{
    const auto separator = juce::File::getSeparatorString();

    try
    {
        // A folder's parent path: everything up to and including its last separator.
        db.exec (("CREATE TABLE folder_paths AS SELECT id AS p_id, rtrim(path, replace(path, '" + separator
                  + "', '')) AS p_path FROM folders").toStdString());
        db.exec (("CREATE TABLE folder_parents_join AS SELECT fp.p_id AS p_id, f.id AS id FROM folder_paths fp "
                  "JOIN folders f ON f.path || '" + separator + "' = fp.p_path").toStdString());
        // p_id is the child and id its parent. A folder with no match in the join gets a null
        // parent_id, as the subquery then yields no row.
        db.exec ("UPDATE folders SET parent_id = (SELECT j.id FROM folder_parents_join j WHERE j.p_id = folders.id)");
        db.exec ("DROP TABLE folder_paths");
        db.exec ("DROP TABLE folder_parents_join");
    }
    catch (const std::exception& e)
    {
        log ("MigrationService:: exception during createFolderParentIds : " + juce::String (e.what()));
    }
}

// Counts the files directly in each folder, not those in its subfolders, and gives 0 to an empty
// one. It reads files.folder_id, so the ids must have been assigned before, as custom step 1 does.
void MigrationService::addChildCountToFolders()
{
    try
    {
        db.exec ("UPDATE folders SET child_count = (SELECT COUNT(*) FROM files WHERE files.folder_id = folders.id)");
    }
    catch (const std::exception& e)
    {
        log ("MigrationService:: exception during addChildCountToFolders : " + juce::String (e.what()));
    }
}

} // namespace vexa
