/*
 * Keeps the folders table in step with the disk through a shared writer connection, and carries
 * files and file_tags rows along when a file or folder moves. Rows are found by exact full path,
 * but sub-folders and files refer to a folder by its integer id, so a stored row is updated in
 * place. New rows go in from the top down, since a child needs its parent's id. The child_count
 * column counts the files directly in a folder; it is shifted by deltas or recomputed. Moves
 * collect the affected files first, then update under a savepoint committed last.
 */
#include "database/FolderStore.h"
#include "platform/FileTimes.h"

#include "database/StorageHelpers.h"
#include "database/WriterSavepoint.h"
#include "state/DownloadStatus.h"
#include "state/FileSource.h"
#include "state/LibraryState.h"

#include <set>
#include <stdexcept>

namespace vexa
{

using namespace storage;

namespace
{
    // The folder's time on disk at the moment of the call, as ISO 8601 text. readFolderRecord
    // parses the same text back into milliseconds, so the two must keep to one format.
    juce::String lastModifiedText (const juce::File& folder)
    {
        return juce::Time (getModificationTimeMs (folder)).toISO8601 (true);
    }

    // Columns are fetched by name, so a query passed here has to return id, path, last_modified,
    // parent_id and child_count. A NULL parent_id, as a root has after an update, reads as 0.
    // hasChildFolders is not set here; callers that need it fill it in.
    FolderRecord readFolderRecord (SQLite::Statement& query)
    {
        FolderRecord record;
        record.id = query.getColumn ("id").getInt();
        record.path = storedPathToFile (storage::textOf (query.getColumn ("path")));
        record.lastModified = juce::Time::fromISO8601 (storage::textOf (query.getColumn ("last_modified"))).toMilliseconds();
        record.parentId = query.getColumn ("parent_id").getInt();
        record.fileCount = query.getColumn ("child_count").getInt();
        return record;
    }
}

FolderStore::FolderStore (WriterConnection& connectionToUse, const LibraryState& state, MainLog& logToUse)
    : connection (connectionToUse), libraryState (state), log (logToUse)
{
    // Two entries need care. selectDescendantFolderIds is recursive, which SQLite accepts without
    // the RECURSIVE keyword; its UNION ALL drops no duplicates, so parent_id links must never form
    // a loop or the query would not end. selectFolderByPath uses count(path), which makes it an
    // aggregate that returns one row even when no path matches.
    connection.define ({
        { StatementId::replaceFolder,                  "REPLACE INTO folders (path, source_id, last_modified, parent_id, child_count) VALUES (?, ?, ?, ?, ?)" },
        { StatementId::selectSourceFolders,            "SELECT * FROM folders WHERE source_id = ? order by path" },
        { StatementId::selectChildFolders,             "SELECT * FROM folders WHERE parent_id = ? order by path" },
        { StatementId::deleteFolderByPath,             "DELETE FROM folders WHERE path = ?" },
        { StatementId::updateFolderLastModified,       "UPDATE folders SET last_modified = ? WHERE path = ?" },
        { StatementId::addFolderChildCountById,        "UPDATE folders SET child_count = child_count + ? WHERE id = ?" },
        { StatementId::addFolderChildCountByPath,      "UPDATE folders SET child_count = child_count + ? WHERE path = ?" },
        { StatementId::selectDescendantFolderIds,      "WITH children AS (SELECT id, parent_id FROM folders WHERE parent_id = :PARENT_ID UNION ALL SELECT folders.id, folders.parent_id FROM folders JOIN children ON folders.parent_id = children.id) SELECT id FROM children" },
        { StatementId::selectChildFoldersWithChildren, "with children as (select id from folders where parent_id = ?) select distinct(f.parent_id) from folders f where f.parent_id in (select * from children c);" },
        { StatementId::countChildFolders,              "SELECT count(id) FROM folders WHERE parent_id = :ID" },
        { StatementId::selectFolderByPath,             "SELECT count(path), path, id FROM folders WHERE path=?" },
        { StatementId::selectFolderSourceByPath,       "SELECT id, source_id FROM folders WHERE path = ?" },
        { StatementId::selectFolderPath,               "SELECT path FROM folders WHERE id = :FOLDERID" },
    });
}

int FolderStore::findFolderId (const juce::File& folder)
{
    auto writer = connection.access();
    auto& query = writer.statement (StatementId::selectFolderByPath);
    query.bind (1, sqlText (folder.getFullPathName()));

    // The aggregate gives a row in either case, so a successful step proves nothing: an unknown
    // path comes back as count 0 with a NULL id. Only the count in column 0 tells whether column 2
    // holds a real id.
    if (query.executeStep() && query.getColumn (0).getInt() != 0)
        return query.getColumn (2).getInt();

    return noFolder;
}

// A path stored under another source gives noFolder, just like a path with no row. addFolders
// relies on this to treat such a folder as missing and store it again for its own source.
int FolderStore::findSourceFolderId (const juce::File& folder, int sourceId)
{
    auto writer = connection.access();
    auto& query = writer.statement (StatementId::selectFolderSourceByPath);
    query.bind (1, sqlText (folder.getFullPathName()));

    if (query.executeStep() && query.getColumn (1).getInt() == sourceId)
        return query.getColumn (0).getInt();

    return noFolder;
}

// Turns a missing row into an exception, for operations that cannot go on without the id. The move
// and rename methods call it before their first update.
int FolderStore::requireFolderId (const juce::File& folder)
{
    const auto id = findFolderId (folder);

    if (id == noFolder)
        throw std::runtime_error ((unknownFolderError + folder.getFullPathName()).toStdString());

    return id;
}

// Keeps the id of a folder already stored at the path: its files and
// sub-folders refer to it.
int FolderStore::storeFolderRow (const juce::File& folder, int sourceId, std::optional<int> parentFolderId, int fileCount)
{
    // Held until the new row's id has been read. findFolderId asks for access again in the
    // meantime, so access has to nest on one thread.
    auto writer = connection.access();
    const auto path = sqlText (folder.getFullPathName());
    const auto modified = sqlText (lastModifiedText (folder));

    // An update rather than the REPLACE below, because on a conflict REPLACE deletes the old row
    // and inserts another, which would get a new id and leave files and sub-folders pointing at
    // the old one. Source, time, parent and count are all overwritten; only the id and the path
    // stay.
    if (const auto existing = findFolderId (folder); existing != noFolder)
    {
        SQLite::Statement update (writer.database(),
                                  "UPDATE folders SET source_id = ?, last_modified = ?, parent_id = ?, child_count = ? WHERE id = ?");
        update.bind (1, sourceId);
        update.bind (2, modified);

        // The statement is freshly prepared, so a parameter left unbound is NULL. Updating a
        // stored folder without a parent therefore clears its parent_id.
        if (parentFolderId.has_value())
            update.bind (3, *parentFolderId);

        update.bind (4, fileCount);
        update.bind (5, existing);
        update.exec();
        return existing;
    }

    auto& insert = writer.statement (StatementId::replaceFolder);
    insert.bind (1, path);
    insert.bind (2, sourceId);
    insert.bind (3, modified);

    if (parentFolderId.has_value())
        insert.bind (4, *parentFolderId);

    insert.bind (5, fileCount);
    insert.exec();
    // SQLite keeps the last rowid per connection, so it has to be read before anything else
    // inserts on this one.
    return (int) writer.database().getLastInsertRowid();
}

// A root already stored keeps its id but is rewritten with no parent and a count of 0, so its
// files have to be counted again afterwards. The cause of a failure goes to the log, and the
// caller gets a general message.
int FolderStore::addRootFolder (const juce::File& root, int sourceId)
{
    try
    {
        return storeFolderRow (root, sourceId, std::nullopt, 0);
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception adding folder " + juce::String (e.what()));
        throw std::runtime_error ("Source Folder not added to database");
    }
}

int FolderStore::addFolder (const juce::File& folder, int sourceId, int parentFolderId, int fileCount)
{
    // -1 is the value of noFolder, so this stops a failed lookup from being stored as a parent. It
    // is thrown outside the try block and reaches the caller with its own text.
    if (parentFolderId == -1)
        throw std::runtime_error ("Folder parent cant have id of -1");

    try
    {
        return storeFolderRow (folder, sourceId, parentFolderId, fileCount);
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception adding folder " + juce::String (e.what()));
        throw std::runtime_error ("Folder not added to database");
    }
}

// Climbs by recursion until it meets a stored folder, then adds rows on the way back down. With
// /lib stored and /lib/a/b asked for, the call for /lib/a finds /lib and adds a under it, then b
// is added under a. New rows start with a count of 0. A stored folder is returned whatever source
// it belongs to.
int FolderStore::getOrAddFolder (const juce::File& folder, int sourceId)
{
    auto writer = connection.access();

    if (const auto existing = findFolderId (folder); existing != noFolder)
        return existing;

    log.log ("LocalDataService:: Adding folder " + folder.getFullPathName());

    // At a volume root the parent is the folder itself, which ends the climb. Inserts happen only
    // after the recursive call has returned, so a climb that fails here has added no row.
    const auto parent = folder.getParentDirectory();

    // Reached the volume root without meeting a stored folder.
    if (parent == folder)
        throw std::runtime_error ("Folder not added to database");

    return addFolder (folder, sourceId, getOrAddFolder (parent, sourceId), 0);
}

void FolderStore::attachToParent (const juce::File& folder, int sourceId)
{
    auto writer = connection.access();
    // Looked up before the parent is touched, so a folder without a row throws before any
    // ancestors are added.
    const auto id = requireFolderId (folder);
    const auto parentId = getOrAddFolder (folder.getParentDirectory(), sourceId);

    SQLite::Statement update (writer.database(), "UPDATE folders SET parent_id = ? WHERE id = ?");
    update.bind (1, parentId);
    update.bind (2, id);
    update.exec();
}

// The source's folders that are stored already keep their rows as they are
// (ids, parents and counts, the new files' counts added above): a new folder
// deep in a library joins its stored parent, and the folders above it are not
// reset, which would make the next refresh compare their files again. A row
// of another source at a listed path is taken over.
FolderStore::FolderMap FolderStore::addFolders (const FileSource& source, const juce::Array<juce::File>& folders,
                                                const std::map<juce::File, int>& fileCounts)
{
    auto writer = connection.access();
    const auto root = source.getRoot();
    FolderMap map;
    // Seeding the root ends the climb below for folders inside the source, without a query and
    // without changing the root's row.
    map[root] = source.getRootFolderId();

    // Done before any insert, so that only rows already stored gain their new files here. A folder
    // still to be added matches no row and gets its count from countIn on insertion; running this
    // loop after the inserts would count its files twice.
    for (const auto& [folder, count] : fileCounts)
        addFolderChildCount (folder, count);

    const auto countIn = [&fileCounts] (const juce::File& folder)
    {
        const auto found = fileCounts.find (folder);
        return found != fileCounts.end() ? found->second : 0;
    };

    // Also fills the map as it looks: an id found in the database is remembered, so a later check
    // of the same folder needs no query, and map[parent] below can be read directly.
    const auto isMapped = [&] (const juce::File& folder)
    {
        if (map.find (folder) != map.end())
            return true;

        const auto stored = findSourceFolderId (folder, source.getId());

        if (stored != noFolder)
            map[folder] = stored;

        return stored != noFolder;
    };

    for (const auto& folder : folders)
    {
        if (isMapped (folder))
            continue;

        log.log ("LocalDataService:: Adding folder " + folder.getFullPathName());
        const auto parent = folder.getParentDirectory();
        std::vector<juce::File> missing;

        // Collects the ancestors without a row of this source, nearest first, and stops at the
        // first one that has one. A folder outside the source's root may climb to the volume root,
        // where this throws.
        for (auto ancestor = parent; ! isMapped (ancestor); ancestor = ancestor.getParentDirectory())
        {
            if (ancestor == ancestor.getParentDirectory())
                throw std::runtime_error ("Folder not added to database");

            missing.push_back (ancestor);
        }

        // Walked backwards so that each parent is in the map before its child asks for it. With
        // only /lib stored and /lib/a/b/c listed, missing is b, a; a is added under /lib, then b
        // under a, and c last. In the wrong order, map[...] would silently create a parent id of
        // 0.
        for (auto ancestor = missing.rbegin(); ancestor != missing.rend(); ++ancestor)
            map[*ancestor] = addFolder (*ancestor, source.getId(), map[ancestor->getParentDirectory()], 0);

        map[folder] = addFolder (folder, source.getId(), map[parent], countIn (folder));
    }

    return map;
}

// Unlike addFolders, a path with a row is left alone even when another source owns it. Parents
// have to be listed before their sub-folders: a folder whose parent has no row yet is skipped, not
// given missing ancestors.
void FolderStore::addUnscannedFolders (const FileSource& source, const juce::Array<juce::File>& folders)
{
    auto writer = connection.access();
    const auto root = source.getRoot();
    std::map<juce::File, int> added;

    for (const auto& folder : folders)
    {
        if (findFolderId (folder) != noFolder)
            continue;

        log.log ("LocalDataService:: Adding unscanned folder " + folder.getFullPathName());

        const auto parent = folder.getParentDirectory();
        int parentId = noFolder;

        // The root's id comes from the source and the ids of rows added in this call from the map,
        // so the database is asked only about other parents.
        if (parent == root)
            parentId = source.getRootFolderId();
        else if (const auto found = added.find (parent); found != added.end())
            parentId = found->second;
        else
            parentId = findFolderId (parent);

        if (parentId == noFolder)
            continue;

        added[folder] = addFolder (folder, source.getId(), parentId, 0);
    }
}

// The delta is added in SQL, so no earlier read of the count is needed, and it may be negative. A
// path without a row changes nothing and raises no error, which addFolders depends on for folders
// it has yet to insert.
void FolderStore::addFolderChildCount (const juce::File& folder, int delta)
{
    try
    {
        auto writer = connection.access();
        auto& update = writer.statement (StatementId::addFolderChildCountByPath);
        update.bind (1, delta);
        update.bind (2, sqlText (folder.getFullPathName()));
        update.exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception writing folder child count " + juce::String (e.what()));
    }
}

void FolderStore::addFolderChildCountById (int folderId, int delta)
{
    try
    {
        auto writer = connection.access();
        auto& update = writer.statement (StatementId::addFolderChildCountById);
        update.bind (1, delta);
        update.bind (2, folderId);
        update.exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception writing folder child count " + juce::String (e.what()));
    }
}

// Sets absolute numbers from the files table, replacing whatever the deltas had added up to. Only
// files directly in a folder count, so a folder that holds nothing but sub-folders gets 0.
void FolderStore::recountFolderFiles (int sourceId)
{
    try
    {
        auto writer = connection.access();
        SQLite::Statement update (writer.database(),
                                  "UPDATE folders SET child_count = (SELECT count(files.id) FROM files "
                                  "WHERE files.folder_id = folders.id) WHERE source_id = ?");
        update.bind (1, sourceId);
        update.exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Problem calculating folder child counts : " + juce::String (e.what()));
    }
}

// Takes the time from the disk at the call, not from the caller. A path without a row is left
// unstored.
void FolderStore::setFolderModified (const juce::File& folder)
{
    try
    {
        auto writer = connection.access();
        auto& update = writer.statement (StatementId::updateFolderLastModified);
        update.bind (1, sqlText (lastModifiedText (folder)));
        update.bind (2, sqlText (folder.getFullPathName()));
        update.exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception updating folder modification time " + juce::String (e.what()));
    }
}

void FolderStore::deleteFolderRow (const juce::File& folder)
{
    auto writer = connection.access();
    auto& removeRow = writer.statement (StatementId::deleteFolderByPath);
    removeRow.bind (1, sqlText (folder.getFullPathName()));
    removeRow.exec();
}

//==============================================================================
std::vector<FolderRecord> FolderStore::getSourceFolders (int sourceId)
{
    std::vector<FolderRecord> result;
    auto writer = connection.access();
    auto& query = writer.statement (StatementId::selectSourceFolders);
    query.bind (1, sourceId);

    while (query.executeStep())
        result.push_back (readFolderRecord (query));

    return result;
}

// Two queries give the rows and their hasChildFolders flags, instead of one count per child. If
// folder 1 holds 2 and 3, and 3 holds 4, the first query yields {3}, so 2 is marked as having no
// sub-folders and 3 as having some.
std::vector<FolderRecord> FolderStore::getChildFolders (int folderId)
{
    std::set<int> withChildren;
    std::vector<FolderRecord> result;
    auto writer = connection.access();

    {
        auto& query = writer.statement (StatementId::selectChildFoldersWithChildren);
        query.bind (1, folderId);

        while (query.executeStep())
            withChildren.insert (query.getColumn (0).getInt());
    }

    auto& query = writer.statement (StatementId::selectChildFolders);
    query.bind (1, folderId);

    while (query.executeStep())
    {
        auto record = readFolderRecord (query);
        record.hasChildFolders = withChildren.count (record.id) != 0;
        result.push_back (record);
    }

    return result;
}

// Walked from the folder up and returned root first by depth: ids need not
// grow downward once folders have moved.
std::vector<FolderRecord> FolderStore::getFolderParents (const juce::File& folder)
{
    std::vector<FolderRecord> result;

    {
        auto writer = connection.access();
        // The folder itself has depth 0 and each step up adds 1, so for /lib/a/b the order is /lib
        // (2), a (1), b (0). The climb ends at a row whose parent_id matches no id, as NULL does.
        // An unknown path gives an empty result.
        SQLite::Statement query (writer.database(),
                                 "WITH parent AS (SELECT id, path, source_id, last_modified, parent_id, child_count, 0 AS depth "
                                 "FROM folders WHERE path = :FOLDER_PATH UNION ALL SELECT t.id, t.path, t.source_id, "
                                 "t.last_modified, t.parent_id, t.child_count, parent.depth + 1 FROM parent "
                                 "INNER JOIN folders t ON t.id = parent.parent_id) "
                                 "SELECT * FROM parent ORDER BY depth DESC");
        query.bind (":FOLDER_PATH", sqlText (folder.getFullPathName()));

        while (query.executeStep())
        {
            auto record = readFolderRecord (query);
            // True for each ancestor, since the walk came up through one of its children. Only the
            // last record, the folder itself, is unproven and is counted after the loop.
            record.hasChildFolders = true;
            result.push_back (record);
        }
    }

    if (! result.empty())
        result.back().hasChildFolders = hasChildFolders (result.back().id);

    return result;
}

// Returns descendants at any depth, not just direct children, and leaves out the folder itself.
// The order is not defined. After an error the ids read so far are still returned, so a caller
// cannot tell a partial list from a full one.
std::vector<int> FolderStore::getChildFolderIds (int folderId)
{
    std::vector<int> result;

    try
    {
        auto writer = connection.access();
        auto& query = writer.statement (StatementId::selectDescendantFolderIds);
        query.bind (":PARENT_ID", folderId);

        while (query.executeStep())
            result.push_back (query.getColumn (0).getInt());
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: exception getting child ids for folder " + juce::String (e.what()));
    }

    return result;
}

bool FolderStore::hasChildFolders (int folderId)
{
    auto writer = connection.access();
    auto& query = writer.statement (StatementId::countChildFolders);
    query.bind (":ID", folderId);
    return query.executeStep() && query.getColumn (0).getInt() != 0;
}

std::vector<int> FolderStore::getFolderIdsUnderPath (const juce::File& path)
{
    std::vector<int> result;

    try
    {
        auto writer = connection.access();
        const FolderTreeBounds tree (path.getFullPathName());

        // The comparison path <> :PATH is 0 for the folder itself and 1 for the rest, which puts
        // its id first; filesOf with a name looks only at that first id. The others follow by id,
        // which need not match their depth.
        SQLite::Statement query (writer.database(),
                                 "SELECT id FROM folders WHERE path = :PATH OR (path > :LOWER AND path < :UPPER) "
                                 "ORDER BY path <> :PATH, id");
        query.bind (":PATH", sqlText (tree.exact));
        query.bind (":LOWER", sqlText (tree.lower));
        query.bind (":UPPER", sqlText (tree.upper));

        while (query.executeStep())
            result.push_back (query.getColumn (0).getInt());
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Problem getting Folder IDs from DB for path. " + juce::String (e.what()));
    }

    return result;
}

// Also true when only a folder below the path is stored and the path has no row of its own. A
// query that fails before its first row reads as false.
bool FolderStore::folderExists (const juce::File& path)
{
    return ! getFolderIdsUnderPath (path).empty();
}

std::optional<juce::File> FolderStore::getFolderPath (int folderId)
{
    // Stays in place when the query runs but finds no row, so both that case and an exception end
    // in the same log line and nullopt.
    juce::String error ("no such folder");

    try
    {
        auto writer = connection.access();
        auto& query = writer.statement (StatementId::selectFolderPath);
        query.bind (":FOLDERID", folderId);

        if (query.executeStep())
            return storedPathToFile (storage::textOf (query.getColumn (0)));
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }

    log.log ("LocalDataService:: error getting folder path from ID. " + juce::String (folderId) + ". " + error);
    return std::nullopt;
}

//==============================================================================
FolderStore::FolderFiles FolderStore::filesOf (const std::vector<int>& folderIds, const juce::String* name)
{
    FolderFiles files;

    try
    {
        for (const auto id : folderIds)
        {
            collectFolderFiles (id, name, files);

            // With a name, only the first id is searched, whether or not the file was found there.
            // For ids 7 and 9, a file of that name in 9 is not reported.
            if (name != nullptr)
                break;
        }
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: can't count the analysed files: " + juce::String (e.what()));
    }

    return files;
}

// Appends to what is passed in, so moveFolder can gather a whole tree with one call per folder.
// The LEFT JOIN keeps files that have no sample_meta row. Column 1 is the unanalysed condition:
// three files with 0, 1 and 0 add three ids and 2 to analysed.
void FolderStore::collectFolderFiles (int folderId, const juce::String* name, FolderFiles& collected)
{
    auto writer = connection.access();
    SQLite::Statement query (writer.database(),
                             std::string ("SELECT files.id, ") + unanalysedFileCondition
                                 + " FROM files LEFT JOIN sample_meta AS sm ON sm.id = files.id WHERE folder_id = :FOLDER"
                                 + (name != nullptr ? " AND name = :NAME" : ""));
    query.bind (":FOLDER", folderId);
    query.bind (":REMOTESTATUS", (int) DownloadStatus::remote);

    // Bound only when the SQL contains :NAME, because SQLiteCpp throws when asked to bind a
    // parameter the statement lacks.
    if (name != nullptr)
        query.bind (":NAME", sqlText (*name));

    while (query.executeStep())
    {
        collected.fileIds.push_back (query.getColumn (0).getInt());
        collected.analysed += query.getColumn (1).getInt() == 0 ? 1 : 0;
    }
}

FolderStore::MovedFiles FolderStore::moveFile (const juce::File& newFile, const juce::File& oldFile)
{
    const auto oldSources = libraryState.getSourcesOverlapping (oldFile);
    const auto newSources = libraryState.getSourcesOverlapping (newFile);

    // Both places must belong to exactly one source. With none, or with overlapping ones, there is
    // no single source id or root to write, so nothing is touched and the result is empty.
    if (oldSources.size() != 1 || newSources.size() != 1)
        return {};

    const auto& target = newSources.front();
    auto writer = connection.access();
    const auto oldFolderId = requireFolderId (oldFile.getParentDirectory());
    const auto newFolderId = requireFolderId (newFile.getParentDirectory());
    // The path column of a file holds its folder relative to the source's root, not the file's own
    // path, so the target's root is the one to measure from.
    const auto relativePath = sqlText (relativeFolderPath (newFile.getParentDirectory(), target->getRoot()));
    const auto name = sqlText (oldFile.getFileName());

    MovedFiles moved;
    moved.fromSourceId = oldSources.front()->getId();
    moved.toSourceId = target->getId();
    const auto oldName = oldFile.getFileName();
    // Has to run before the updates: it searches by the old folder's id, under which the file can
    // no longer be found once folder_id has changed.
    collectFolderFiles (oldFolderId, &oldName, moved);

    WriterSavepoint savepoint (connection, "moveFile");

    // Both statements take their parameters in the same order, so one set of bindings serves the
    // two tables. The name itself is not changed; that is renameFile's part.
    for (const auto* sql : { "UPDATE files SET path = ?, folder_id = ?, source_id = ? WHERE name = ? AND folder_id = ?",
                             "UPDATE file_tags SET file_path = ?, folder_id = ?, source_id = ? WHERE file_name = ? AND folder_id = ?" })
    {
        SQLite::Statement update (writer.database(), sql);
        update.bind (1, relativePath);
        update.bind (2, newFolderId);
        update.bind (3, target->getId());
        update.bind (4, name);
        update.bind (5, oldFolderId);
        update.exec();
    }

    addFolderChildCountById (oldFolderId, -1);
    addFolderChildCountById (newFolderId, 1);
    savepoint.commit();
    return moved;
}

FolderStore::MovedFiles FolderStore::moveFolder (const juce::File& newFolder, const juce::File& oldFolder)
{
    const auto oldSources = libraryState.getSourcesOverlapping (oldFolder);
    const auto newSources = libraryState.getSourcesOverlapping (newFolder);

    if (oldSources.size() != 1 || newSources.size() != 1)
        return {};

    const auto targetRoot = newSources.front()->getRoot();
    const auto targetId = newSources.front()->getId();
    const auto oldPath = oldFolder.getFullPathName();
    const auto newPath = newFolder.getFullPathName();

    auto writer = connection.access();
    const auto movedFolderId = requireFolderId (oldFolder);
    const auto newParentId = requireFolderId (newFolder.getParentDirectory());

    // The tree is read into memory and the query closed before any path changes, so the loop below
    // works from the old paths and does not update a table it is still reading.
    std::vector<std::pair<int, juce::String>> moved;
    {
        const FolderTreeBounds tree (oldPath);
        SQLite::Statement query (writer.database(), "SELECT id, path FROM folders WHERE path = :PATH OR (path > :LOWER AND path < :UPPER)");
        query.bind (":PATH", sqlText (tree.exact));
        query.bind (":LOWER", sqlText (tree.lower));
        query.bind (":UPPER", sqlText (tree.upper));

        while (query.executeStep())
            moved.emplace_back (query.getColumn (0).getInt(), storage::textOf (query.getColumn (1)));
    }

    MovedFiles movedFiles;
    movedFiles.fromSourceId = oldSources.front()->getId();
    movedFiles.toSourceId = targetId;

    for (const auto& folder : moved)
        collectFolderFiles (folder.first, nullptr, movedFiles);

    // The whole tree moves in one step, so a failure leaves the old rows.
    WriterSavepoint savepoint (connection, "moveFolder");
    SQLite::Statement files (writer.database(), "UPDATE files SET path = ?, source_id = ? WHERE folder_id = ?");
    SQLite::Statement tags (writer.database(), "UPDATE file_tags SET file_path = ?, source_id = ? WHERE folder_id = ?");
    SQLite::Statement folders (writer.database(), "UPDATE folders SET path = ?, source_id = ? WHERE id = ?");

    for (const auto& [id, path] : moved)
    {
        // Swaps the leading part of the path and keeps the rest. Moving /lib/a to /lib/b/a, the
        // row /lib/a/x loses its first 6 characters and becomes /lib/b/a/x; the folder itself
        // leaves an empty rest and becomes the new path.
        const auto movedPath = newPath + path.substring (oldPath.length());
        const auto relativePath = sqlText (relativeFolderPath (juce::File (movedPath), targetRoot));

        for (auto* update : { &files, &tags })
        {
            // The statements are reused for each folder, and SQLite needs one that has run to be
            // reset before it takes new values.
            update->reset();
            update->bind (1, relativePath);
            update->bind (2, targetId);
            update->bind (3, id);
            update->exec();
        }

        folders.reset();
        folders.bind (1, sqlText (movedPath));
        folders.bind (2, targetId);
        folders.bind (3, id);
        folders.exec();
    }

    // Only the top folder gets a new parent. The ones below keep theirs, because ids do not change
    // in a move, and for the same reason their file counts still hold.
    SQLite::Statement reparent (writer.database(), "UPDATE folders SET parent_id = ?, path = ? WHERE id = ?");
    reparent.bind (1, newParentId);
    reparent.bind (2, sqlText (newPath));
    reparent.bind (3, movedFolderId);
    reparent.exec();

    savepoint.commit();
    return movedFiles;
}

// Only the file name of newFile is used; the folder comes from oldFile, so a change of place needs
// moveFile. The name is stored in both files and file_tags, and the savepoint keeps the two in
// agreement. A file without a row updates nothing and raises no error.
void FolderStore::renameFile (const juce::File& newFile, const juce::File& oldFile)
{
    auto writer = connection.access();
    const auto folderId = requireFolderId (oldFile.getParentDirectory());

    WriterSavepoint savepoint (connection, "renameFile");

    for (const auto* sql : { "UPDATE files SET name = ? WHERE folder_id = ? AND name = ?",
                             "UPDATE file_tags SET file_name = ? WHERE folder_id = ? AND file_name = ?" })
    {
        SQLite::Statement update (writer.database(), sql);
        update.bind (1, sqlText (newFile.getFileName()));
        update.bind (2, folderId);
        update.bind (3, sqlText (oldFile.getFileName()));
        update.exec();
    }

    savepoint.commit();
}

} // namespace vexa
