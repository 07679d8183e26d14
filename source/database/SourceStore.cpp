/*
 * Stores the sample sources and keeps the folder, file and tag rows that belong to them in step.
 * Fixed statements are registered once in the constructor and fetched by id, and changes of
 * several steps run in a savepoint that takes effect at its commit. Status and count changes reach
 * the models after the database has taken them, as does the full list of sources. Creating a
 * source and storing its counts let exceptions out to the caller; the other writes log them and
 * return.
 */
#include "database/SourceStore.h"

#include "database/ModelUpdater.h"
#include "database/StorageHelpers.h"
#include "database/WriterSavepoint.h"
#include "state/FileSource.h"
#include "state/SourceStatus.h"

#include <algorithm>
#include <stdexcept>

namespace vexa
{

using namespace storage;

namespace
{
    // The bits a new source row starts with.
    constexpr int newSourceStatus = SourceStatus::Tagging;

    // The relative-path prefix of a library replacement, with and without
    // its separator; a file in the old root takes the bare form.
    struct RebasePrefix
    {
        // Trailing separators are trimmed first, so "Packs" and "Packs/" give the same result
        // where the separator is a slash: bare "Packs", withSeparator "Packs/". An empty or root
        // prefix leaves withSeparator empty, so that paths below the root stay as they are.
        explicit RebasePrefix (const juce::String& prefix)
        {
            bare = prefix.trimCharactersAtEnd (juce::File::getSeparatorString());

            if (bare.isEmpty() || bare == rootRelativePath)
                bare = rootRelativePath;
            else
                withSeparator = bare + juce::File::getSeparatorString();
        }

        juce::String bare, withSeparator;
    };
}

SourceStore::SourceStore (WriterConnection& connectionToUse, FolderStore& folderStore, ModelUpdater& modelsToUse, MainLog& logToUse)
    : connection (connectionToUse),
      folders (folderStore),
      models (modelsToUse),
      log (logToUse)
{
    // The two REPLACE statements name no columns, so their values must follow the column order of
    // the tables. The NULL in the first one stands in the id's place and lets SQLite assign it.
    connection.define ({
        { StatementId::replaceFileSource, "REPLACE INTO filesources VALUES (NULL, :NAME, :PATH, :STATUS, :FILECOUNT, :TAGGEDCOUNT, :ANALYSEDCOUNT, :ORDER, :PRODUCTID)" },
        { StatementId::updateSourceStatus, "UPDATE filesources SET status = ? WHERE id = ?" },
        { StatementId::deleteSource, "DELETE FROM filesources WHERE id=?" },
        { StatementId::updateSourceFileCounts, "UPDATE filesources SET file_count = ?, tagged_count = ? WHERE id = ?" },
        { StatementId::updateSourceName, "UPDATE filesources SET name = ? WHERE id = ?" },
        { StatementId::updateSourceProductId, "UPDATE filesources SET product_id = :PRODUCTID WHERE id = :SOURCEID" },
        { StatementId::replaceUserProduct, "REPLACE INTO user_products VALUES (:USERID, :PRODUCTID)" },
        { StatementId::updateSourcePath, "UPDATE filesources SET path = ? WHERE id = ?" },
        { StatementId::moveFoldersToSource, "UPDATE folders SET source_id = ? WHERE source_id = ?" },
        { StatementId::deleteSourceFileTags, "DELETE FROM file_tags WHERE file_tags.file_id IN (SELECT files.id FROM files WHERE files.source_id = ?)" },
        { StatementId::deleteSourceSampleMeta, "DELETE FROM sample_meta WHERE id IN (SELECT id FROM files WHERE source_id = ?)" },
        { StatementId::deleteSourceFiles, "DELETE FROM files WHERE source_id = ?" },
        { StatementId::deleteSourceFolders, "DELETE FROM folders WHERE source_id = ?" },
        { StatementId::deleteOrphanFavourites, "DELETE FROM favourites WHERE NOT EXISTS(SELECT NULL FROM files f WHERE f.id = file_id)" },
    });
}

// A source is recognised by its full path: a known path is updated and keeps its id, a new one is
// inserted. An exception leaves before the commit, so the source and its ownership row are stored
// together or not at all.
int SourceStore::createFileSource (const juce::File& root, const juce::String& name, int fileCount, int taggedCount,
                                   std::int64_t productId, const juce::String& userId)
{
    WriterSavepoint savepoint (connection, "createFileSource");
    auto writer = connection.access();
    const auto path = sqlText (root.getFullPathName());
    int sourceId = -1;

    SQLite::Statement find (writer.database(), "SELECT id FROM filesources WHERE path = ?");
    find.bind (1, path);

    if (find.executeStep())
    {
        // Updated in place: a new id would orphan the source's folders and files.
        sourceId = find.getColumn (0).getInt();
        // Ends the read of filesources before the same table is written.
        find.reset();

        // A known source starts over: its status is replaced as a whole, so bits set earlier are
        // gone, and the analysed count and order return to 0.
        SQLite::Statement update (writer.database(),
                                  "UPDATE filesources SET name = ?, status = ?, file_count = ?, tagged_count = ?, "
                                  "analysed_count = 0, `order` = 0, product_id = ? WHERE id = ?");
        update.bind (1, sqlText (name));
        update.bind (2, newSourceStatus);
        update.bind (3, fileCount);
        update.bind (4, taggedCount);
        update.bind (5, productId);
        update.bind (6, sourceId);
        update.exec();
    }
    else
    {
        auto& insert = writer.statement (StatementId::replaceFileSource);
        insert.bind (":NAME", sqlText (name));
        insert.bind (":PATH", path);
        insert.bind (":STATUS", newSourceStatus);
        insert.bind (":FILECOUNT", fileCount);
        insert.bind (":TAGGEDCOUNT", taggedCount);
        insert.bind (":ANALYSEDCOUNT", 0);
        insert.bind (":ORDER", 0);
        insert.bind (":PRODUCTID", productId);

        if (insert.exec() == 0)
            throw std::runtime_error ("Couldn't create file source in db");

        // Read before the user_products row is written, because a further insert on this
        // connection can change the last row id.
        sourceId = (int) writer.database().getLastInsertRowid();
    }

    // Without a user id the source is stored and no ownership is recorded.
    if (userId.isNotEmpty())
    {
        auto& owned = writer.statement (StatementId::replaceUserProduct);
        owned.bind (":USERID", sqlText (userId));
        owned.bind (":PRODUCTID", productId);
        owned.exec();
    }

    savepoint.commit();
    return sourceId;
}

// Returns the source id and then the root folder id. The savepoint here encloses the one in
// createFileSource, so a failure to add the root folder takes the source row back as well.
std::pair<int, int> SourceStore::createSourceWithRoot (const juce::File& root, const juce::String& name, int fileCount,
                                                       int taggedCount, std::int64_t productId, const juce::String& userId)
{
    WriterSavepoint savepoint (connection, "createSourceWithRoot");
    const auto sourceId = createFileSource (root, name, fileCount, taggedCount, productId, userId);
    const auto rootFolderId = folders.addRootFolder (root, sourceId);
    savepoint.commit();
    return { sourceId, rootFolderId };
}

// A failed read arrives at the models as an empty list, just as a library without sources does.
void SourceStore::getAllFileSources()
{
    models.sourcesLoaded (readAllFileSources());
}
void SourceStore::clearSourceKeepMissing (const FileSource& source)
{
    // The new status is worked out from the source object and not from the stored row, so an
    // outdated object would write its old bits back.
    setSourceStatus (source.getId(), source.getStatus() & ~SourceStatus::KeepMissing);
}

// The models hear of the status only when the write went through; after an exception, or for id
// -1, they keep what they have.
void SourceStore::setSourceStatus (int sourceId, int status)
{
    if (writeSourceStatus (sourceId, status))
        models.sourceStatusStored (sourceId, status);
}

// Works in two passes: the first reads every source with its root folder, the second adds the root
// folders that were missing. The repair waits until the query is finished because it writes to the
// folders table that the query joins. A root folder is found by having the same path as its
// source, not by source_id.
std::vector<SourceStore::Row> SourceStore::readAllFileSources()
{
    std::vector<Row> rows;

    try
    {
        auto writer = connection.access();

        // A left join: a source whose root folder row is missing still loads.
        SQLite::Statement query (writer.database(),
                                 "SELECT s.id, s.name, s.path, s.status, s.file_count, s.tagged_count, s.analysed_count, "
                                 "s.`order`, s.product_id, f.id FROM filesources AS s "
                                 "LEFT JOIN folders AS f ON f.path = s.path ORDER BY s.id");

        while (query.executeStep())
        {
            Row row;
            row.id = query.getColumn (0).getInt();
            row.name = storage::textOf (query.getColumn (1));
            row.root = storedPathToFile (storage::textOf (query.getColumn (2)));
            row.info.status = query.getColumn (3).getInt();
            row.info.fileCount = query.getColumn (4).getInt();
            row.info.taggedCount = query.getColumn (5).getInt();
            row.info.analysedCount = query.getColumn (6).getInt();
            row.info.order = query.getColumn (7).getInt();
            row.info.productId = query.getColumn (8).getInt64();
            // The join yields NULL when no folder has the source's path. Read as an integer that
            // would be 0, which looks like an id, so it is turned into the marker the second pass
            // looks for.
            row.rootFolderId = query.getColumn (9).isNull() ? FileSource::noRootFolder : query.getColumn (9).getInt();
            rows.push_back (row);
        }
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Couldn't get file sources from DB " + juce::String (e.what()));
        return {};
    }

    for (auto& row : rows)
    {
        // A source whose stored path gave no file has nothing to build a root folder from and
        // stays marked as having none.
        if (row.rootFolderId != FileSource::noRootFolder || row.root == juce::File())
            continue;

        // Each repair has its own try block, so one failure doesn't stop the rest; that source is
        // still returned, without a root folder.
        try
        {
            row.rootFolderId = folders.addRootFolder (row.root, row.id);
            log.log ("LocalDataService:: Restored the missing root folder of source " + juce::String (row.id));
        }
        catch (const std::exception& e)
        {
            log.log ("LocalDataService::getAllFileSources exception " + juce::String (e.what()));
        }
    }

    return rows;
}

// True means the statement ran without an exception. The number of changed rows isn't looked at,
// so an id that no row has also gives true.
bool SourceStore::writeSourceStatus (int sourceId, int status)
{
    if (sourceId == -1)
        return false;

    log.log ("LocalDataService:: Set source status " + juce::String (sourceId) + " -> " + juce::String (status));

    try
    {
        auto writer = connection.access();
        auto& update = writer.statement (StatementId::updateSourceStatus);
        update.bind (1, status);
        update.bind (2, sourceId);
        update.exec();
        return true;
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception updating source status " + juce::String (e.what()));
        return false;
    }
}

// Writes the row and nothing else: the models aren't told, and a failure shows only in the log.
void SourceStore::setSourceName (int sourceId, const juce::String& name)
{
    try
    {
        auto writer = connection.access();
        auto& update = writer.statement (StatementId::updateSourceName);
        update.bind (1, sqlText (name));
        update.bind (2, sourceId);
        update.exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception writing source name " + juce::String (e.what()));
    }
}

// The inner block gives up the writer access before the models are called, so their work doesn't
// run while it is held. An exception from the update skips the models and reaches the caller.
void SourceStore::storeFileCounts (int sourceId, int fileCount, int taggedCount)
{
    {
        auto writer = connection.access();
        auto& update = writer.statement (StatementId::updateSourceFileCounts);
        update.bind (1, fileCount);
        update.bind (2, taggedCount);
        update.bind (3, sourceId);
        update.exec();
    }

    models.sourceCountsStored (sourceId, fileCount, taggedCount);
}

// Applies the deltas to the counts held by the source object, and keeps 0 <= tagged <= files. With
// 10 files and 8 tagged, a file delta of -6 and a tagged delta of 0 store 4 and 4; a file delta of
// -12 stores 0 and 0.
void SourceStore::changeFileCounts (const FileSource& source, int fileDelta, int taggedDelta)
{
    const auto files = std::max (0, source.getFileCount() + fileDelta);
    const auto tagged = std::min (files, std::max (0, source.getTaggedCount() + taggedDelta));
    storeFileCounts (source.getId(), files, tagged);
}

// Changes the product on the source row alone; the user_products rows written by createFileSource
// stay as they are.
void SourceStore::setSourceProductId (int sourceId, std::int64_t productId)
{
    try
    {
        auto writer = connection.access();
        auto& update = writer.statement (StatementId::updateSourceProductId);
        update.bind (":PRODUCTID", productId);
        update.bind (":SOURCEID", sourceId);
        update.exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception updating source product ID : " + juce::String (e.what()));
    }
}

// Only the base at the start of each path is replaced: the same text
// further inside a path is a folder name of its own.
void SourceStore::setSourceBasePath (int sourceId, const juce::String& oldBasePath, const juce::String& newBasePath)
{
    log.log ("LocalDataService:: Set source base path " + juce::String (sourceId) + " -> " + newBasePath);

    try
    {
        // The source's path and its folders' paths change together, since readAllFileSources finds
        // a root folder by comparing the two.
        WriterSavepoint savepoint (connection, "setSourceBasePath");
        auto writer = connection.access();

        auto& source = writer.statement (StatementId::updateSourcePath);
        source.bind (1, sqlText (newBasePath));
        source.bind (2, sourceId);
        source.exec();

        // The folders are read to the end and the query closed before any is updated, because
        // changing the path while a query ordered by path is open could make it skip rows or meet
        // them twice.
        std::vector<std::pair<int, juce::String>> stored;
        {
            SQLite::Statement query (writer.database(), "SELECT id, path FROM folders WHERE source_id = ? ORDER BY path");
            query.bind (1, sourceId);

            while (query.executeStep())
                stored.emplace_back (query.getColumn (0).getInt(), storage::textOf (query.getColumn (1)));
        }

        const FolderTreeBounds oldTree (oldBasePath);
        SQLite::Statement update (writer.database(), "UPDATE folders SET path = ? WHERE id = ?");

        for (const auto& [id, path] : stored)
        {
            // Folders of this source that lie outside the old base keep their paths.
            if (! oldTree.contains (path))
                continue;

            update.reset();
            // With the old base "/a/Lib" and the new "/b/Lib", "/a/Lib/Kicks" is cut after 6
            // characters and becomes "/b/Lib/Kicks". Both bases must agree on a trailing
            // separator: "/a/Lib/" with "/b/Lib" would give "/b/LibKicks".
            update.bind (1, sqlText (newBasePath + path.substring (oldBasePath.length())));
            update.bind (2, id);
            update.exec();
        }

        savepoint.commit();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception updating source base path " + juce::String (e.what()));
    }
}

// Deletes the source row alone. Folders, files and tags that carry its id stay behind, so what is
// to be kept has to be moved to another source; removeSource deletes them too.
void SourceStore::removeSourceRow (int sourceId)
{
    try
    {
        auto writer = connection.access();
        auto& remove = writer.statement (StatementId::deleteSource);
        remove.bind (1, sourceId);
        remove.exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception Removing Source only " + juce::String (e.what()));
    }
}

// Changes only the owner of the folders, not their paths. Files and file tags carry a source id of
// their own and are moved by the two rebase methods.
void SourceStore::moveFoldersToSource (int oldSourceId, int newSourceId)
{
    try
    {
        auto writer = connection.access();
        auto& update = writer.statement (StatementId::moveFoldersToSource);
        update.bind (1, newSourceId);
        update.bind (2, oldSourceId);
        update.exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: exception updating folders source_ids " + juce::String (e.what()));
    }
}

// A relative path of "." (the old root) becomes the bare prefix; any other
// is appended to it as it stands, a leading dot included.
void SourceStore::rebaseSourceFilePaths (const juce::String& prefix, int oldSourceId, int newSourceId)
{
    rebasePathColumn ("files", "path", prefix, oldSourceId, newSourceId);
}

// file_tags holds its own copy of the path and source id, so it needs the same prefix and ids as
// the files, or the two tables disagree.
void SourceStore::rebaseSourceFileTagPaths (const juce::String& prefix, int oldSourceId, int newSourceId)
{
    rebasePathColumn ("file_tags", "file_path", prefix, oldSourceId, newSourceId);
}

// The table and column names are the program's own, never input.
void SourceStore::rebasePathColumn (const char* table, const char* column, const juce::String& prefix,
                                    int oldSourceId, int newSourceId)
{
    try
    {
        const RebasePrefix rebase (prefix);
        auto writer = connection.access();
        // One UPDATE changes path and owner together. With the prefix "Packs/", "." becomes
        // "Packs" and "Drums" becomes "Packs/Drums". A second run with the same ids finds no rows
        // left under the old source, but with equal ids the prefix would be added again.
        const juce::String sql = juce::String ("UPDATE ") + table + " SET " + column + " = CASE WHEN " + column
                               + " = '.' THEN ?1 ELSE ?2 || " + column + " END, source_id = ?3 WHERE source_id = ?4";
        SQLite::Statement update (writer.database(), sql.toStdString());
        update.bind (1, sqlText (rebase.bare));
        update.bind (2, sqlText (rebase.withSeparator));
        update.bind (3, newSourceId);
        update.bind (4, oldSourceId);
        update.exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: exception updating " + juce::String (table) + " path & source_ids " + juce::String (e.what()));
    }
}

// Removes a source with everything stored under it, or leaves it all in place when a step fails; a
// failure is only logged. With recountTags false the tag use counts are left as they were, which
// spares the recount when the caller has more to remove.
void SourceStore::removeSource (int sourceId, bool recountTags)
{
    if (sourceId == -1)
        return;

    try
    {
        WriterSavepoint savepoint (connection, "removeSource");
        auto writer = connection.access();

        // The order matters: file tags and sample meta are found through the files rows, so they
        // have to go before the files do.
        for (auto id : { StatementId::deleteSourceFileTags, StatementId::deleteSourceSampleMeta, StatementId::deleteSourceFiles,
                         StatementId::deleteSourceFolders, StatementId::deleteSource })
        {
            auto& statement = writer.statement (id);
            statement.bind (1, sourceId);
            statement.exec();
        }

        // Runs after the tag rows are deleted, so that they are no longer counted.
        if (recountTags)
            writer.statement (StatementId::recountAllTagUse).exec();

        // Not limited to this source: it deletes every favourite whose file no longer exists, and
        // so finds this source's favourites only once its files are gone.
        writer.statement (StatementId::deleteOrphanFavourites).exec();
        savepoint.commit();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception Removing Source " + juce::String (e.what()));
    }
}

} // namespace vexa
