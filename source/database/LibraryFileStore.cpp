/*
 * Keeps the SQLite rows of a library's files, and the tag rows written with them, in step with the
 * in-memory models. An adding or removing method hands the SQL work to a private method, which
 * runs it in a savepoint and returns the changes; the public method then passes those to the model
 * updater, so models don't show rows that were rolled back. Rows hold a folder relative to the
 * source's root plus a file name, so path lookups first work out that relative folder for a
 * source. The status setters write the database alone and tell the models nothing.
 */
#include "database/LibraryFileStore.h"

#include "database/ModelUpdater.h"
#include "database/PackContentsItem.h"
#include "database/StorageHelpers.h"
#include "database/WriterSavepoint.h"
#include "platform/FileAttributes.h"
#include "state/TagsModel.h"
#include "state/DownloadStatus.h"
#include "state/FileSource.h"
#include "state/LibraryState.h"
#include "state/SampleFile.h"
#include "state/StringHash.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace vexa
{

using namespace storage;

namespace
{
    // A null entry counts as not real, so a list of nulls and store tags is treated like an empty
    // one.
    bool isRealTag (const TagNode::Ptr& tag)
    {
        return tag != nullptr && tag->getType() != TagNode::storeTag;
    }

    // Built with the same hash function as the other tags' hashes, so tag_hash is comparable
    // across rows whether or not the file has a real tag.
    juce::int64 untaggedHash()
    {
        return stringHash (TagNode::untaggedName);
    }

    // The file-tag map entry of a newly written file.
    TagChanges fileTagsOf (int fileId, const std::vector<int>& tagIds)
    {
        TagChanges changes;
        // Cleared before the ids are appended, so the entry describes the complete tag list of the
        // file and not an addition to an earlier one.
        changes.clearFileTags (fileId);

        for (auto id : tagIds)
            changes.appendFileTag (fileId, id);

        return changes;
    }
}

LibraryFileStore::LibraryFileStore (WriterConnection& connectionToUse, FolderStore& folderStore, FileTagStore& fileTagStore,
                                    ModelUpdater& modelsToUse, const TagsModel& tags, const LibraryState& state, MainLog& logToUse)
    : connection (connectionToUse),
      folders (folderStore),
      fileTags (fileTagStore),
      models (modelsToUse),
      tagsModel (tags),
      libraryState (state),
      log (logToUse)
{
    // Each method must bind in the style its statement uses, by position or by name. The REPLACE
    // names no columns, so its values have to follow the column order of the files table; its NULL
    // id makes SQLite assign a new one, and its folder subselect yields NULL when no folder row
    // has that path. The scanned inserts write length -1 and loop 0 into both tables, which must
    // agree because file_tags repeats these file columns.
    connection.define ({
        { StatementId::countSourceFilesNotInStatus, "SELECT count(id) FROM files WHERE source_id = :SOURCEID AND status <> :REMOTESTATUS" },
        { StatementId::updateFilesStatusOfSource,   "UPDATE files SET status = :STATUS WHERE source_id = :SOURCEID" },
        { StatementId::countFilesAtPathInSource,    "SELECT count(id) FROM files WHERE path=? AND name=? AND source_id=?" },
        { StatementId::insertScannedFile,           "INSERT INTO files (hash, path, status, timestamp, source_id, name, length, loop, folder_id, filesize, date_added) "
                                                    "VALUES ('', ?1, 1, ?2, ?3, ?4, -1, 0, ?5, ?6, ?7)" },
        { StatementId::insertScannedFileTag,        "INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, length, loop, tag_hash, folder_id, filesize, date_added) "
                                                    "VALUES (?1, ?2, ?3, ?4, ?5, -1, 0, ?6, ?7, ?8, ?9)" },
        { StatementId::selectFolderIdByPath,        "SELECT id FROM folders WHERE path = ?" },
        { StatementId::replaceFile,                 "REPLACE INTO files VALUES (NULL, :HASH, :PATH, :STATUS, :TIMESTAMP, :SOURCEID, :NAME, :LENGTH, :LOOP, (select id from folders where path = :FOLDER), NULL, :FILESIZE, :DATEADDED, :DOWNLOADURL, :PREVIEWURL)" },
        { StatementId::countFilesPerSource,         "SELECT source_id, count(id) FROM files GROUP BY files.source_id" },
        { StatementId::deleteFile,                  "DELETE FROM files WHERE id = ?" },
        { StatementId::selectSourceFiles,           "SELECT * FROM files WHERE source_id = ?" },
        { StatementId::selectFileId,                "SELECT id FROM files WHERE source_id = :SOURCEID AND name = :NAME AND path = :PATH" },
        { StatementId::updateFileStatus,            "UPDATE files SET status = :STATUS WHERE id = :ID" },
        { StatementId::updateSourceFilesStatus,     "UPDATE files SET status = :STATUS WHERE source_id = :SOURCEID" },
        { StatementId::selectSourceIdsByHash,       "SELECT source_id FROM files WHERE hash = :HASH" },
    });
}

bool LibraryFileStore::addLocalFile (const juce::File& file, const FileSource& source, const std::vector<TagNode::Ptr>& matchedTags)
{
    // A batch of one shares the code of the larger batches but differs in one respect: its failure
    // is logged there instead of being left for a retry.
    const ScannedFile scanned { file, matchedTags };
    const auto outcome = insertLocalFiles (source, &scanned, 1);

    // No value means that the database raised an error and the savepoint was rolled back. A file
    // that was merely skipped still has an outcome.
    if (! outcome.has_value())
        return false;

    // Reached for a skipped file too; its changes are then empty and the flag returned below is
    // false.
    models.apply (outcome->changes);
    return outcome->stored.front();
}

std::vector<bool> LibraryFileStore::addLocalFiles (const FileSource& source, const std::vector<ScannedFile>& files)
{
    // Stops here so that no savepoint is opened for nothing, and so that the batch code can rely
    // on at least one file.
    if (files.empty())
        return {};

    if (const auto outcome = insertLocalFiles (source, files.data(), files.size()))
    {
        // One update of the models for the whole batch, made after the commit inside
        // insertLocalFiles.
        models.apply (outcome->changes);
        return outcome->stored;
    }

    // What the database refused failed the whole batch: each file is written
    // again on its own, so that a refused one costs only itself.
    std::vector<bool> stored (files.size(), false);

    // A batch of one is not tried again, as it has already failed on its own and logged why. With
    // three files of which the second breaks a constraint, the batch is rolled back, the retries
    // store the first and third, and the result is true, false, true.
    if (files.size() > 1)
        for (size_t i = 0; i < files.size(); ++i)
            stored[i] = addLocalFile (files[i].file, source, files[i].matchedTags);

    return stored;
}

int LibraryFileStore::addPackItem (const PackContentsItem& item, int sourceId, const juce::String& folderPath)
{
    // Throws when nothing was stored, so the models are left alone in that case.
    const auto [fileId, changes] = insertPackItem (item, sourceId, folderPath);
    models.apply (changes);
    return fileId;
}

void LibraryFileStore::deleteFileById (int fileId)
{
    // The removal lists what was really deleted. Tag rows and the file row go in separate steps,
    // so it can hold tag changes without a file id when the second step failed.
    models.apply (deleteFileRows (fileId));
}

int LibraryFileStore::removeFolder (int sourceId, const juce::File& folder)
{
    const auto [count, removal] = deleteFolderRows (sourceId, folder);
    // After a rollback the removal is empty and the count is 0, so this call then changes nothing.
    models.apply (removal);
    return count;
}

namespace
{
    // A folder of a batch, looked up once for all its files.
    struct BatchFolder
    {
        juce::File folder;
        juce::String relativePath;
        // Kept as members because they are bound without a copy: SQLite reads these very
        // characters when the statement runs, so they must outlive it and must not move. The list
        // of folders is therefore complete before the first bind.
        std::string path, relative;
        // Stays empty when the folder has no row, and is then bound as NULL.
        std::optional<int> id;
    };

    // What one file of a batch stores, worked out before any row is written.
    struct BatchFile
    {
        // Position in the caller's list. It can differ from the position in the batch, since files
        // outside the library are left out of the batch.
        size_t index = 0;
        // An index and not a pointer, because the vector of folders still grows while entries are
        // made and may move its elements.
        size_t folder = 0;
        std::string name;
        FileAttributes attributes;
        // Stays -1 when the file is found to be stored already, which is how the tag pass knows to
        // leave it out.
        int fileId = -1;
        // Tag id and hash of the tag's name; an id occurs once, however often the tag was matched.
        std::vector<std::pair<int, juce::int64>> tags;
    };

    // Both rows of a file end with its folder's id (NULL without a row), size and creation time.
    void bindFolderAndAttributes (SQLite::Statement& statement, int first, const BatchFolder& folder, const BatchFile& file)
    {
        // Binding an index without a value binds NULL. It has to be done explicitly, because a
        // reset keeps old bindings and the previous file's folder id would otherwise remain.
        if (folder.id.has_value())
            statement.bind (first, *folder.id);
        else
            statement.bind (first);

        // The three values take consecutive parameters: first is 5 for the file row, filling ?5 to
        // ?7, and 7 for the tag row, filling ?7 to ?9.
        statement.bind (first + 1, (int64_t) file.attributes.size);
        statement.bind (first + 2, (int64_t) file.attributes.createdMs);
    }
}

// Works in passes: folders, attributes and tags are gathered without the database, then one
// savepoint covers the folder lookups, the file rows and the tag rows. A file that is skipped,
// being outside the root or stored already, only leaves its flag false; a database error gives up
// the whole batch and returns no value.
std::optional<LibraryFileStore::BatchOutcome> LibraryFileStore::insertLocalFiles (const FileSource& source, const ScannedFile* files,
                                                                                  size_t count)
{
    BatchOutcome outcome;
    // Starts as all false, so the paths that skip a file have nothing to record here.
    outcome.stored.assign (count, false);

    // Said once the batch has its outcome: a batch refused is written again
    // file by file, which says it then.
    juce::StringArray notes;
    auto tell = [&]
    {
        for (const auto& line : notes)
            log.log (line);
    };

    std::vector<BatchFolder> folders;
    std::vector<BatchFile> batch;
    batch.reserve (count);
    const auto root = source.getRoot();

    for (size_t i = 0; i < count; ++i)
    {
        const auto& file = files[i].file;
        const auto folder = file.getParentDirectory();

        // A scan lists a folder's files together.
        if (folders.empty() || folders.back().folder != folder)
        {
            // Only the latest folder is compared. Files from folders A, A, B, A give three
            // entries, which costs one repeated lookup but stores the same rows.
            const auto relativePath = pathBelowRoot (folder, root);
            folders.push_back ({ folder, relativePath, sqlText (folder.getFullPathName()), sqlText (relativePath), std::nullopt });
        }

        // An empty path means the folder is not below the root; the root itself has a non-empty
        // relative path. The folder stays in the list, so its next files are turned away without
        // working out the path again.
        if (folders.back().relativePath.isEmpty())
        {
            notes.add ("LocalDataService:: File not added, it lies outside its library " + juce::String (source.getId()) + ": "
                       + file.getFullPathName());
            continue;
        }

        // Attributes of a file that vanished or can't be read come back as 0.
        BatchFile entry;
        entry.index = i;
        entry.folder = folders.size() - 1;
        entry.name = sqlText (file.getFileName());
        // Read before the savepoint is opened, so slow disk access does not lengthen the
        // transaction.
        entry.attributes = FileAttributes::read (file);

        if (! entry.attributes.isFile)
            notes.add ("LocalDataService:: File to add is not on disk, stored without times: " + file.getFullPathName());

        const auto& matchedTags = files[i].matchedTags;

        // Matches that are null or repeat an id are dropped: ids 4, null, 4, 9 become rows for 4
        // and 9. Store tags do get their row, and a file with nothing but store tags receives the
        // Untagged row in addition.
        for (const auto& tag : matchedTags)
            if (tag != nullptr && std::none_of (entry.tags.begin(), entry.tags.end(), [&] (const auto& t) { return t.first == tag->getId(); }))
                entry.tags.emplace_back (tag->getId(), stringHash (tag->getName()));

        // Store tags say where a file was bought, not what it is.
        if (std::none_of (matchedTags.begin(), matchedTags.end(), isRealTag))
            entry.tags.emplace_back (TagNode::untaggedId, untaggedHash());

        batch.push_back (std::move (entry));
    }

    try
    {
        // Leaving the block without reaching commit undoes every row written since this point,
        // which the error paths below rely on.
        WriterSavepoint transaction (connection, "addLocalFiles");
        auto writer = connection.access();

        auto& folderId = writer.statement (StatementId::selectFolderIdByPath);

        for (auto& folder : folders)
        {
            // No batch entry refers to a folder outside the library, so its id is not needed.
            if (folder.relativePath.isEmpty())
                continue;

            // The statement is reused for each folder, and SQLite refuses new bindings on a
            // statement that was stepped and not reset.
            folderId.reset();
            folderId.bindNoCopy (1, folder.path);

            if (folderId.executeStep())
                folder.id = folderId.getColumn (0).getInt();
        }

        // The last lookup may still stand on a row; the reset ends that read before the inserts
        // begin.
        folderId.reset();

        // The table has no key on the path, so a file stored once (earlier in
        // the batch too) is refused here.
        auto& existing = writer.statement (StatementId::countFilesAtPathInSource);
        auto& insertFile = writer.statement (StatementId::insertScannedFile);
        const auto sourceId = source.getId();

        // Checking and inserting alternate file by file, so the check sees rows from earlier in
        // the same batch. A file listed twice is inserted the first time, counted as 1 the second
        // time and skipped, giving true, false.
        for (auto& entry : batch)
        {
            const auto& folder = folders[entry.folder];
            existing.reset();
            existing.bindNoCopy (1, folder.relative);
            existing.bindNoCopy (2, entry.name);
            existing.bind (3, sourceId);
            // A count query returns one row even when nothing matches, so the value decides and
            // not the presence of a row.
            const auto stored = existing.executeStep() && existing.getColumn (0).getInt() != 0;
            // Ends the read on files before the insert into the same table.
            existing.reset();

            if (stored)
            {
                notes.add ("LocalDataService:: File not added to db, it is stored already: " + files[entry.index].file.getFullPathName());
                continue;
            }

            insertFile.reset();
            insertFile.bindNoCopy (1, folder.relative);
            insertFile.bind (2, (int64_t) entry.attributes.modifiedMs);
            insertFile.bind (3, sourceId);
            insertFile.bindNoCopy (4, entry.name);

            bindFolderAndAttributes (insertFile, 5, folder, entry);
            // A refused insert throws and so abandons the batch, including the files already
            // inserted in this loop.
            insertFile.exec();

            // Has to be read before anything else is inserted on this connection, since a tag row
            // would replace the value.
            entry.fileId = (int) writer.database().getLastInsertRowid();
            outcome.stored[entry.index] = true;
        }

        // Each table written in one run: the pages each one's indices touch
        // stay in the cache while it is written.
        auto& insertTag = writer.statement (StatementId::insertScannedFileTag);

        for (const auto& entry : batch)
        {
            // Skipped as stored already: its existing tag rows are left as they are, and the
            // matched tags of this scan are not added to them.
            if (entry.fileId < 0)
                continue;

            const auto& folder = folders[entry.folder];
            std::vector<int> tagIds;

            for (const auto& [tagId, tagHash] : entry.tags)
            {
                insertTag.reset();
                insertTag.bind (1, entry.fileId);
                insertTag.bind (2, tagId);
                insertTag.bindNoCopy (3, folder.relative);
                insertTag.bindNoCopy (4, entry.name);
                insertTag.bind (5, sourceId);
                insertTag.bind (6, (int64_t) tagHash);

                bindFolderAndAttributes (insertTag, 7, folder, entry);
                insertTag.exec();
                tagIds.push_back (tagId);
            }

            // Only collected here. The caller applies the changes once the commit has succeeded.
            outcome.changes.append (fileTagsOf (entry.fileId, tagIds));
        }

        transaction.commit();
        // Comes after the commit, because a commit that throws sends a larger batch to the
        // file-by-file retry, and the notes would then appear twice.
        tell();
        return outcome;
    }
    catch (const SQLite::Exception& e)
    {
        // Silent on purpose: the caller writes the files again one at a time, and each failure is
        // logged then.
        if (count > 1)
            return std::nullopt;

        tell();

        if (e.getErrorCode() == SQLITE_CONSTRAINT)
            log.log ("LocalDataService:: File not added to db because of CONSTRAINT error");
        else
            log.log ("LocalDataService:: Exception adding tagged file " + juce::String (e.what()));
    }
    catch (const std::exception& e)
    {
        if (count > 1)
            return std::nullopt;

        tell();
        log.log ("LocalDataService:: Exception adding tagged file " + juce::String (e.what()));
    }

    // Reached only by a batch of one whose error has just been logged.
    return std::nullopt;
}

std::pair<int, TagChanges> LibraryFileStore::insertPackItem (const PackContentsItem& item, int sourceId, const juce::String& folderPath)
{
    try
    {
        WriterSavepoint transaction (connection, "addPackItem");
        auto writer = connection.access();
        std::vector<int> tagIds;

        // Must precede the inserts: their subselects find the folder id by path, and without the
        // row they would store NULL.
        folders.getOrAddFolder (juce::File (folderPath), sourceId);

        // Taken once, so the file row and its tag rows carry the same date added.
        const auto now = (int64_t) juce::Time::currentTimeMillis();
        const auto lengthValue = item.length;
        const int loopValue = item.loop ? 1 : 0;

        auto& insertFile = writer.statement (StatementId::replaceFile);
        // Stored as decimal text. findSourceIdByHash binds its hash in the same form, and the two
        // must stay alike for a match.
        insertFile.bind (":HASH", sqlText (juce::String ((juce::uint64) item.hash)));
        insertFile.bind (":PATH", sqlText (item.relativePath));
        insertFile.bind (":STATUS", (int) DownloadStatus::remote);
        insertFile.bind (":TIMESTAMP", now);
        insertFile.bind (":SOURCEID", sourceId);
        insertFile.bind (":NAME", sqlText (item.name));
        insertFile.bind (":LENGTH", lengthValue);
        insertFile.bind (":LOOP", loopValue);
        insertFile.bind (":FOLDER", sqlText (folderPath));
        insertFile.bind (":FILESIZE", (int64_t) item.fileSize);
        insertFile.bind (":DATEADDED", now);
        insertFile.bind (":DOWNLOADURL", sqlText (item.downloadLink));
        insertFile.bind (":PREVIEWURL", sqlText (item.previewLink));
        insertFile.exec();

        // Read before the first tag row is inserted, as that insert changes the last row id.
        const auto fileId = (int) writer.database().getLastInsertRowid();

        // Repeats the file's columns in the tag row and notes the tag id, which serves both the
        // duplicate check below and the changes returned at the end.
        auto insertTagRow = [&] (int tagId, juce::int64 tagHash)
        {
            auto& insertTag = writer.statement (StatementId::insertFileTag);
            insertTag.bind (":FILEID", fileId);
            insertTag.bind (":TAGID", tagId);
            insertTag.bind (":FILEPATH", sqlText (item.relativePath));
            insertTag.bind (":FILENAME", sqlText (item.name));
            insertTag.bind (":SOURCEID", sourceId);
            insertTag.bind (":LENGTH", lengthValue);
            insertTag.bind (":LOOP", loopValue);
            insertTag.bind (":TAGHASH", (int64_t) tagHash);
            insertTag.bind (":FOLDER", sqlText (folderPath));
            insertTag.bind (":FILESIZE", (int64_t) item.fileSize);
            insertTag.bind (":DATEADDED", now);
            insertTag.exec();
            tagIds.push_back (tagId);
        };

        // Hashes the tag model doesn't know are passed over. Duplicates are judged by tag id and
        // not by hash, so two hashes that lead to one tag still give a single row.
        for (auto hash : item.tagHashes)
            if (const auto tag = tagsModel.getTagByHash (hash))
                if (std::find (tagIds.begin(), tagIds.end(), tag->getId()) == tagIds.end())
                    insertTagRow (tag->getId(), stringHash (tag->getName()));

        // Unknown hashes alone would leave the file without any tag row,
        // and so out of every search.
        if (tagIds.empty())
            insertTagRow (TagNode::untaggedId, untaggedHash());

        transaction.commit();
        return { fileId, fileTagsOf (fileId, tagIds) };
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception adding tagged file from pack " + juce::String (e.what()));
    }

    // The cause has been logged and the savepoint rolled back; callers get this one exception type
    // whatever went wrong.
    throw std::runtime_error ("Tagged file not added from pack item");
}

// Two independent steps, each with its own error handling: a failure to remove the tags is logged
// and the file row is still deleted. Also called by deleteFolderRows, where the savepoint below is
// nested and its commit becomes final only with the outer one.
FileRemoval LibraryFileStore::deleteFileRows (int fileId)
{
    log.log ("LocalDataService:: Delete file by id " + juce::String (fileId));
    FileRemoval removal;

    try
    {
        removal.tags = fileTags.deleteAllTagRows (fileId);
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception removing tags from file " + juce::String (e.what()));
    }

    try
    {
        // Together, so a failure never leaves settings or a favourite of a
        // file that is gone.
        WriterSavepoint transaction (connection, "deleteFileById");
        auto writer = connection.access();

        // The three statements share one shape, with the file id as first parameter, so one loop
        // can run them.
        for (auto id : { StatementId::deleteFile, StatementId::deleteSampleMeta, StatementId::deleteFavourite })
        {
            auto& statement = writer.statement (id);
            statement.bind (1, fileId);
            statement.exec();
        }

        transaction.commit();
        // Added only after the commit, so a file whose row could not be deleted is not reported to
        // the models as gone.
        removal.removedFileIds.push_back (fileId);
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception deleting file " + juce::String (e.what()));
    }

    return removal;
}

// The files of the folder itself are matched by their exact relative path,
// so look-alike folders ("Kick_1", "KickA1", "kick_1") keep theirs.
std::pair<int, FileRemoval> LibraryFileStore::deleteFolderRows (int sourceId, const juce::File& folder)
{
    try
    {
        // Encloses the savepoints that deleteFileRows opens for each file, so an exception that
        // reaches this method undoes those too.
        WriterSavepoint savepoint (connection, "removeFolder");
        auto writer = connection.access();
        folders.deleteFolderRow (folder);

        const auto relativePath = relativeFolderPath (folder, libraryState.getSourceRoot (sourceId));
        // The ids are gathered first and the query is destroyed at the end of its block, so no
        // read of files is still open while its rows are deleted.
        std::vector<int> fileIds;
        {
            SQLite::Statement query (writer.database(), "SELECT id FROM files WHERE source_id = ? AND path = ?");
            query.bind (1, sourceId);
            query.bind (2, sqlText (relativePath));

            while (query.executeStep())
                fileIds.push_back (query.getColumn (0).getInt());
        }

        FileRemoval removal;

        for (const auto fileId : fileIds)
            removal.append (deleteFileRows (fileId));

        savepoint.commit();
        return { (int) fileIds.size(), removal };
    }
    catch (const std::exception& e)
    {
        // Rolled back: nothing was removed.
        log.log ("LocalDataService:: Exception removing folder from source : " + juce::String (e.what()));
        return { 0, {} };
    }
}

//==============================================================================
int LibraryFileStore::findFileByAbsolutePath (const juce::String& path)
{
    const juce::File file (path);
    const auto folder = file.getParentDirectory();
    const auto name = file.getFileName();
    // Separates two cases that both return 0: the path lies in no library at all, which is logged
    // at the end, or a library covers it but has no row for the file.
    bool inSomeSource = false;

    try
    {
        // Nested or look-alike libraries may both hold the folder: the file
        // belongs to the one whose rows have it.
        for (const auto& source : libraryState.getSources())
        {
            // Worked out anew for each source, because one folder has different relative paths in
            // nested libraries: with roots /Music and /Music/Drums, a file in /Music/Drums is in a
            // sub-folder of the first and in the root of the second.
            const auto relativePath = pathBelowRoot (folder, source->getRoot());

            if (relativePath.isEmpty())
                continue;

            inSomeSource = true;
            log.log ("LocalDataService:: Checking file exists with relative path " + relativePath);

            auto writer = connection.access();
            auto& statement = writer.statement (StatementId::countFilesAtPathInSource);
            statement.bind (1, sqlText (relativePath));
            statement.bind (2, sqlText (name));
            statement.bind (3, source->getId());

            log.log ("LocalDataService:: Check exists col count " + juce::String (statement.getColumnCount()));

            if (statement.executeStep())
            {
                const auto count = statement.getColumn (0).getInt();
                log.log ("LocalDataService:: Check File Exists in db " + juce::String (count));

                // The first source in the register's order that has a row wins. The result is the
                // source's id, not the file's.
                if (count > 0)
                    return source->getId();
            }
        }
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception checking path exists " + juce::String (e.what()));
        // An error gives the same 0 as a file that was not found; only the log tells them apart.
        return 0;
    }

    if (! inSomeSource)
        log.log ("LocalDataService:: Source folder not found for " + path);

    return 0;
}

int LibraryFileStore::getFileIdByPath (const juce::File& file)
{
    const auto folder = file.getParentDirectory();

    // Only sources that overlap the folder are tried, and the first one with a matching row
    // supplies the id. Nothing is caught here, so a database error is not mistaken for a missing
    // file.
    for (const auto& source : libraryState.getSourcesOverlapping (folder))
    {
        const auto relativePath = pathBelowRoot (folder, source->getRoot());

        if (relativePath.isEmpty())
            continue;

        auto writer = connection.access();
        auto& statement = writer.statement (StatementId::selectFileId);
        statement.bind (":SOURCEID", source->getId());
        statement.bind (":NAME", sqlText (file.getFileName()));
        statement.bind (":PATH", sqlText (relativePath));

        if (statement.executeStep())
            return statement.getColumn (0).getInt();
    }

    throw std::runtime_error (sqlText ("File path not found in database for " + file.getFullPathName()));
}

juce::String LibraryFileStore::getItemRelativePath (const SampleFile& item)
{
    try
    {
        // Uses paths alone and no query. An unregistered source ends in the catch below; an empty
        // result without a log line means that the file lies outside its source's root.
        const auto root = libraryState.getSourceRoot (item.getSourceId());
        return pathBelowRoot (item.getFile().getParentDirectory(), root);
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: No library for " + item.getFile().getFullPathName() + ": " + juce::String (e.what()));
    }

    return {};
}

// Returns -1 when no row has the hash and -2 when the query failed. Scanned files are inserted
// with an empty hash and cannot match while they keep it. If several sources hold the hash, the
// query sets no order, so which one is returned is not fixed.
int LibraryFileStore::findSourceIdByHash (juce::uint64 hash)
{
    try
    {
        auto writer = connection.access();
        auto& statement = writer.statement (StatementId::selectSourceIdsByHash);
        statement.bind (":HASH", sqlText (juce::String (hash)));

        if (statement.executeStep())
            return statement.getColumn (0).getInt();

        return -1;
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: exception getting library from audio hash " + juce::String (e.what()));
    }

    return -2;
}

int LibraryFileStore::countUndownloadedFiles (int sourceId)
{
    try
    {
        auto writer = connection.access();
        auto& statement = writer.statement (StatementId::countSourceFilesNotInStatus);
        statement.bind (":SOURCEID", sourceId);
        // Despite the parameter's name the downloaded status is bound, because the query counts
        // rows whose status differs from it.
        statement.bind (":REMOTESTATUS", (int) DownloadStatus::downloaded);

        if (statement.executeStep())
            return statement.getColumn (0).getInt();

        return 0;
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception getting number of remote files in source " + juce::String (e.what()));
    }

    // Sets a failure apart from 0, which means that nothing is left to download; callers must not
    // add this up as a count.
    return -1;
}

void LibraryFileStore::setFileStatus (int fileId, int status)
{
    try
    {
        auto writer = connection.access();
        // The status is written as given, without a range check, and an id without a row changes
        // nothing and raises no error. The tag rows need no update, as the inserts here give them
        // no status column.
        auto& statement = writer.statement (StatementId::updateFileStatus);
        statement.bind (":STATUS", status);
        statement.bind (":ID", fileId);
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: exception updating file status " + juce::String (e.what()));
    }
}

void LibraryFileStore::setSourceFilesDownloaded (int sourceId)
{
    try
    {
        auto writer = connection.access();
        // Applies to all files of the source whatever their present status, so a single call
        // replaces statuses set one by one through setFileStatus.
        auto& statement = writer.statement (StatementId::updateFilesStatusOfSource);
        statement.bind (":STATUS", (int) DownloadStatus::downloaded);
        statement.bind (":SOURCEID", sourceId);
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: exception updating file statuses for source " + juce::String (e.what()));
    }
}

void LibraryFileStore::setSourceFilesRemote (int sourceId)
{
    log.log ("LocalDataService:: Set source files as remote : " + juce::String (sourceId));

    try
    {
        auto writer = connection.access();
        // This statement has the same SQL as the one in setSourceFilesDownloaded under another id,
        // so a change to one has to be made in both.
        auto& statement = writer.statement (StatementId::updateSourceFilesStatus);
        statement.bind (":STATUS", (int) DownloadStatus::remote);
        statement.bind (":SOURCEID", sourceId);
        statement.exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception updating source files remote status " + juce::String (e.what()));
    }
}

//==============================================================================
std::vector<std::pair<int, juce::File>> LibraryFileStore::getSourceFiles (int sourceId)
{
    std::vector<std::pair<int, juce::File>> result;
    const auto source = libraryState.getSource (sourceId);

    // An unregistered source has no root to build absolute paths from, so the result is empty even
    // if rows with its id exist.
    if (source == nullptr)
        return result;

    const auto root = source->getRoot();
    auto writer = connection.access();
    // The query selects every column, so they are read by name and not by position.
    auto& query = writer.statement (StatementId::selectSourceFiles);
    query.bind (1, sourceId);

    while (query.executeStep())
        result.emplace_back (query.getColumn ("id").getInt(),
                             fileInSource (root, storage::textOf (query.getColumn ("path")),
                                           storage::textOf (query.getColumn ("name"))));

    return result;
}

// Adds up the per-source groups, so 120 files in one source and 30 in another give 150. Rows are
// counted whether or not their source is registered, and an empty table yields no group and thus
// 0.
int LibraryFileStore::countAllFiles()
{
    auto writer = connection.access();
    auto& query = writer.statement (StatementId::countFilesPerSource);
    int total = 0;

    while (query.executeStep())
        total += query.getColumn (1).getInt();

    return total;
}

std::map<juce::String, int> LibraryFileStore::getFilesInSourceFolder (int sourceId, const juce::File& folder)
{
    // Declared outside the try block, so an error halfway through returns the names read up to
    // then and not an empty map.
    std::map<juce::String, int> result;

    try
    {
        const auto relativePath = relativeFolderPath (folder, libraryState.getSourceRoot (sourceId));
        log.log ("LocalDataService:: Compare source files. Relative Path " + relativePath);

        auto writer = connection.access();
        // The order matters: emplace keeps the first entry for a name, so if ids 7 and 12 share a
        // name, the map holds 7.
        SQLite::Statement query (writer.database(), "SELECT id, name FROM files WHERE source_id = ? AND path = ? ORDER BY id");
        query.bind (1, sourceId);
        query.bind (2, sqlText (relativePath));

        while (query.executeStep())
            result.emplace (storage::textOf (query.getColumn (1)), query.getColumn (0).getInt());
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception in getFilesInSourceFolder " + juce::String (e.what()));
    }

    return result;
}

std::vector<int> LibraryFileStore::getDownloadedFileIdsUnderPath (int sourceId, const juce::File& folder)
{
    std::vector<int> result;

    try
    {
        const auto relativePath = relativeFolderPath (folder, libraryState.getSourceRoot (sourceId));
        // For the root the path condition is dropped altogether, since each file of the source
        // lies in or below it.
        const bool wholeSource = relativePath == rootRelativePath;
        // The sub-folders are found by a range of path values between two bounds and not by a
        // pattern, so characters such as % or _ in a folder's name have no special meaning.
        const FolderTreeBounds tree (relativePath);

        auto writer = connection.access();
        SQLite::Statement query (writer.database(),
                                 wholeSource ? "SELECT id FROM files WHERE source_id = :SOURCEID AND status = :STATUS"
                                             : "SELECT id FROM files WHERE source_id = :SOURCEID AND status = :STATUS "
                                               "AND (path = :PATH OR (path > :LOWER AND path < :UPPER))");
        query.bind (":SOURCEID", sourceId);
        query.bind (":STATUS", DownloadStatus::downloaded);

        // The query for the whole source lacks these three parameters, and binding a name that a
        // statement doesn't have throws.
        if (! wholeSource)
        {
            query.bind (":PATH", sqlText (tree.exact));
            query.bind (":LOWER", sqlText (tree.lower));
            query.bind (":UPPER", sqlText (tree.upper));
        }

        while (query.executeStep())
            result.push_back (query.getColumn (0).getInt());
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception in getDownloadedFileIdsUnderPath " + juce::String (e.what()));
    }

    return result;
}

bool LibraryFileStore::fileExists (const juce::File& file, const FileSource* source)
{
    // Keeps the source that was looked up alive until the method returns, as the raw pointer alone
    // would not.
    LibraryState::SourcePtr found;

    if (source == nullptr)
    {
        found = libraryState.findSourceContaining (file);
        source = found.get();
    }

    // No library contains the path, so the answer needs no query.
    if (source == nullptr)
        return false;

    auto writer = connection.access();
    auto& query = writer.statement (StatementId::countFilesAtPathInSource);
    query.bind (1, sqlText (relativeFolderPath (file.getParentDirectory(), source->getRoot())));
    query.bind (2, sqlText (file.getFileName()));
    query.bind (3, source->getId());
    return query.executeStep() && query.getColumn (0).getInt() != 0;
}

} // namespace vexa
