/*
 * Stores which file carries which tag, with a use count for each tag, in SQLite, and reports the
 * changes to the in-memory models. Most public writers only wrap a private method that runs the
 * SQL and returns a TagChanges; the wrapper then hands it to the ModelUpdater, so the models
 * follow the database and not the other way round. retagFile, recountTagUsage and addToUseCount
 * change the database alone and leave the models to their caller. Short statements are registered
 * once on the shared writer connection; bulk ones are prepared per call and join a temporary table
 * of file ids.
 */
#include "database/FileTagStore.h"

#include "database/ModelUpdater.h"
#include "database/ScanPageCache.h"
#include "database/StorageHelpers.h"
#include "database/StoppableRead.h"
#include "database/WriterSavepoint.h"
#include "state/TagsModel.h"
#include "state/AudioLibraryItem.h"
#include "state/DownloadStatus.h"
#include "state/FileSource.h"
#include "state/LibraryState.h"
#include "state/StringHash.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace vexa
{

using namespace storage;

namespace
{
    // Connection-private table of the file ids a bulk tag change works on.
    constexpr const char* tagFileIdsTable = "tag_op_file_ids";

    // Bulk statements read their selection from this table, so its size isn't bound by SQLite's
    // limit on bound values. The table outlives the call on its connection, hence the DELETE
    // before filling. Each bulk change fills it again, so ids must not be expected to survive from
    // one operation to the next.
    void fillFileIdTable (SQLite::Database& db, const std::set<int>& fileIds)
    {
        db.exec (sqlText ("CREATE TEMP TABLE IF NOT EXISTS " + juce::String (tagFileIdsTable) + " (id INTEGER PRIMARY KEY)"));
        db.exec (sqlText ("DELETE FROM " + juce::String (tagFileIdsTable)));

        SQLite::Statement insert (db, sqlText ("INSERT OR IGNORE INTO " + juce::String (tagFileIdsTable) + " VALUES (?)"));

        for (auto id : fileIds)
        {
            insert.bind (1, id);
            insert.exec();
            insert.reset();
        }
    }

    // Tags that don't make a file tagged when a tag is taken off it.
    juce::String notRealTagTypes()
    {
        // The list goes into the NOT IN clauses of deleteTagRows. Adding a tag uses a narrower
        // rule: insertTagRows keeps the Untagged row only for store tags, so a genre or label tag
        // does replace it.
        return juce::String ((int) TagNode::genreTag) + ", " + juce::String ((int) TagNode::labelTag) + ", "
               + juce::String ((int) TagNode::storeTag);
    }

    // Rows carry the hash of their tag's name beside the tag id, so a row that turns Untagged
    // needs this value written together with id 0.
    juce::int64 untaggedHash()
    {
        return stringHash (TagNode::untaggedName);
    }
}

// Only references are kept, so all five objects must outlive the store.
FileTagStore::FileTagStore (WriterConnection& connectionToUse, ModelUpdater& modelsToUse, const TagsModel& tags,
                            const LibraryState& state, MainLog& logToUse)
    : connection (connectionToUse),
      models (modelsToUse),
      tagsModel (tags),
      libraryState (state),
      log (logToUse)
{
    // insertFileTag lists its values by position, so they must stay in the table's column order;
    // the leading NULL lets SQLite assign the row id. Its folder id is looked up by full path and
    // becomes NULL when folders has no such path. Several texts write the Untagged tag as a
    // literal 0 where the C++ code binds TagNode::untaggedId, so the two must stay equal.
    connection.define ({
        { StatementId::addTagUseCount,            "UPDATE tags SET use_count = use_count + ? WHERE id = ?" },
        { StatementId::recountAllTagUse,          "UPDATE tags SET use_count = (SELECT COUNT(tag_id) FROM file_tags WHERE tags.id = file_tags.tag_id)" },
        { StatementId::insertFileTag,             "INSERT INTO file_tags VALUES(NULL, :FILEID, :TAGID, :FILEPATH, :FILENAME, :SOURCEID,:LENGTH,:LOOP,:TAGHASH, (select id from folders where path = :FOLDER),:FILESIZE,:DATEADDED)" },
        { StatementId::deleteFileTag,             "DELETE FROM file_tags WHERE file_id = ? AND tag_id = ?" },
        { StatementId::selectFileTagIds,          "SELECT tag_id FROM file_tags WHERE file_id=?" },
        { StatementId::recountUntaggedUse,        "UPDATE tags SET use_count = (SELECT COUNT(*) FROM file_tags WHERE tag_id = 0) WHERE id = 0" },
        { StatementId::selectUntaggedUseCount,    "SELECT use_count FROM tags WHERE id=0" },
        { StatementId::selectFilesWithSourcePath, "SELECT f.id, f.name, f.path, fs.path FROM files AS f JOIN filesources AS fs ON f.source_id = fs.id" },
        { StatementId::insertFileTagForFile,      "INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, length, loop, tag_hash, folder_id, filesize, date_added) SELECT files.id, ?, files.path, files.name, files.source_id, files.length, files.loop, ?, files.folder_id, files.filesize, files.date_added FROM files WHERE files.id = ?" },
    });
}

void FileTagStore::loadFileTagMap()
{
    models.apply (readFileTagMapOnce());
}
void FileTagStore::addTagToFile (const AudioLibraryItem& item, const TagNode::Ptr& tag)
{
    models.apply (insertTagRow (item, tag));
}
void FileTagStore::removeAllTagsFromFile (int fileId)
{
    models.apply (deleteAllTagRows (fileId));
}
void FileTagStore::addUntaggedRow (int fileId)
{
    models.apply (insertUntaggedRow (fileId));
}
void FileTagStore::addTagCounts (const std::map<int, int>& countsByTagId)
{
    models.apply (writeTagCounts (countsByTagId));
}

void FileTagStore::refreshTagCounts (const std::vector<int>& sourceIds, bool userLoggedIn)
{
    models.tagCountsRead (readTagCounts (sourceIds, userLoggedIn));
}

bool FileTagStore::removeTagFromFile (int fileId, int tagId)
{
    // The order matters: the change has to reach the models first, since the in-use flag is read
    // from them. A failed apply skips the question and gives false.
    return models.apply (deleteTagRow (fileId, tagId)) && models.isTagInUse (tagId);
}

int FileTagStore::addTagToFiles (const std::set<int>& fileIds, int tagId)
{
    // An error in the SQL leaves here before apply, so the models keep their old state along with
    // the rolled back rows.
    const auto [count, changes] = insertTagRows (fileIds, tagId);
    models.apply (changes);
    return count;
}

int FileTagStore::removeTagFromFiles (const std::set<int>& fileIds, const TagNode::Ptr& tag)
{
    const auto changes = deleteTagRows (fileIds, tag);
    models.apply (changes);

    // Every row of the tag that went (deleted or turned Untagged) lowered its count once.
    int removed = 0;

    // Deriving the number from the count steps saves a second return value. If tag 7 goes from
    // five files and two of them turn Untagged, the steps are -5 for tag 7 and +2 for Untagged;
    // only the first matches, and removed becomes 0 - (-5) = 5.
    for (const auto& step : changes.getSteps())
        if (step.kind == TagChanges::Kind::addCount && tag != nullptr && step.tagId == tag->getId())
            removed -= step.value;

    return removed;
}

TagChanges FileTagStore::readFileTagMapOnce()
{
    // The model's own map serves as the marker for "already loaded"; no separate flag is kept
    // here.
    if (! tagsModel.isFileTagMapEmpty())
        return {};

    return readFileTagMap();
}

TagChanges FileTagStore::readFileTagMap()
{
    // File by file through the file id index, so the lists go straight into
    // their compact arrays.
    auto map = std::make_shared<FileTagMap>();
    auto writer = connection.access();

    // The largest row id bounds the rows, the files' largest id the files:
    // both read off the tables' ends, not counted.
    auto largest = [&writer] (const char* sql)
    {
        // MAX over an empty table still yields one row, holding NULL, which reads as 0. The outer
        // max keeps a negative id from turning into a huge size_t in the casts below.
        SQLite::Statement statement (writer.database(), sql);
        return statement.executeStep() ? std::max<int64_t> (statement.getColumn (0).getInt64(), 0) : 0;
    };
    // The extra one makes room for id 0 as well: a largest file id of 900 asks for 901 places.
    // Gaps left by deleted rows only make the reservation larger than needed.
    map->reserve ((size_t) largest ("SELECT MAX(id) FROM files") + 1, (size_t) largest ("SELECT MAX(id) FROM file_tags"));

    // A named local, so it stays in force until the scan below has finished.
    const ScanPageCache scan (writer.database());

    // Straight from SQLite, a NULL reading 0 as intOf reads it: each call
    // takes the writer's mutex, four a row through the wrapper's columns, and
    // at a million files the read shares its cores with the search index's load.
    auto* const db = writer.database().getHandle();
    sqlite3_stmt* row = nullptr;
    // Sorting by file_id brings a file's rows together, as the map is filled file by file; the row
    // id as second key fixes the order of the tags within a file.
    if (sqlite3_prepare_v2 (db, "SELECT file_id, tag_id FROM file_tags ORDER BY file_id, id", -1, &row, nullptr) != SQLITE_OK)
        throw SQLite::Exception (db);
    // Finalizes the statement on the throwing path below as well as on return.
    const std::unique_ptr<sqlite3_stmt, int (*) (sqlite3_stmt*)> finalized (row, &sqlite3_finalize);

    int result = SQLITE_OK;
    while ((result = sqlite3_step (row)) == SQLITE_ROW)
        map->addLoaded (sqlite3_column_int (row, 0), sqlite3_column_int (row, 1));
    // The loop ends on an error just as it does on the last row. Without this check a half-read
    // map would reach the models, and readFileTagMapOnce would then take it as loaded and not read
    // again.
    if (result != SQLITE_DONE)
        throw SQLite::Exception (db, result);

    TagChanges changes;
    changes.replaceFileTagMap (std::move (map));
    return changes;
}

// Writes the row only: no transaction and no use count, which stay with the caller, as
// insertTagRow shows.
void FileTagStore::insertFileTagRow (const AudioLibraryItem& item, const TagNode& tag)
{
    const auto& file = item.getFile();
    const auto folder = file.getParentDirectory();
    // A file that can't be found on disk gets 0 as its date instead of failing the insert.
    const auto created = file.exists() ? file.getCreationTime().toMilliseconds() : (juce::int64) 0;

    auto writer = connection.access();
    auto& insert = writer.statement (StatementId::insertFileTag);
    insert.bind (":FILEID", item.getListId());
    insert.bind (":TAGID", tag.getId());
    insert.bind (":FILEPATH", sqlText (relativeFolderPath (folder, libraryState.getSourceRoot (item.getSourceId()))));
    insert.bind (":FILENAME", sqlText (file.getFileName()));
    insert.bind (":SOURCEID", item.getSourceId());
    insert.bind (":LENGTH", item.getLength());
    insert.bind (":LOOP", item.isLoop() ? 1 : 0);
    insert.bind (":TAGHASH", (int64_t) stringHash (tag.getName()));
    insert.bind (":FOLDER", sqlText (folder.getFullPathName()));
    insert.bind (":FILESIZE", (int64_t) item.getFileSize());
    insert.bind (":DATEADDED", (int64_t) created);
    insert.exec();
}

std::optional<TagChanges> FileTagStore::insertTagRow (const AudioLibraryItem& item, const TagNode::Ptr& tag)
{
    // Only stored tags have rows: one that exists only in memory has no id to link.
    if (tag == nullptr || tag->getId() < 0)
    {
        log.log ("LocalDataService:: Exception add tag to item : not a stored tag");
        return std::nullopt;
    }

    try
    {
        // Row and count stand or fall together. If the insert is refused because the file has the
        // tag already, the exception skips the count and the commit, so the count can't rise for a
        // row that was never added.
        WriterSavepoint transaction (connection, "addTagToFile");
        insertFileTagRow (item, *tag);
        addToUseCount (tag->getId(), 1);
        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception add tag to item : " + juce::String (e.what()));
        return std::nullopt;
    }

    // Built only after the commit, so a failure above can't leave the models ahead of the
    // database.
    TagChanges changes;
    changes.appendFileTagIfMissing (item.getListId(), tag->getId());
    changes.addCount (tag->getId(), 1);
    return changes;
}

std::optional<TagChanges> FileTagStore::deleteTagRow (int fileId, int tagId)
{
    try
    {
        auto writer = connection.access();
        auto& remove = writer.statement (StatementId::deleteFileTag);
        remove.bind (1, fileId);
        remove.bind (2, tagId);
        // exec returns the number of deleted rows. With one row for the pair it gives 1 and the
        // count drops by 1; a repeated call gives 0 and leaves the count alone.
        const auto deleted = remove.exec();

        TagChanges changes;
        // Recorded even when no row was deleted, so an entry left in the map without a row behind
        // it goes too.
        changes.removeFileTag (fileId, tagId);

        // Counts change only for a row that was really there.
        if (deleted != 0)
        {
            addToUseCount (tagId, -deleted);
            changes.addCount (tagId, -deleted);
        }

        return changes;
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception remove tag from file : " + juce::String (e.what()));
        return std::nullopt;
    }
}

TagChanges FileTagStore::deleteAllTagRows (int fileId)
{
    // Stays held while deleteTagRow and addToUseCount ask for access again, so the connection has
    // to allow nested access from one thread.
    auto writer = connection.access();
    std::vector<int> tagIds;

    {
        auto& statement = writer.statement (StatementId::selectFileTagIds);
        statement.bind (1, fileId);

        // The ids are gathered before anything is deleted, because changing file_tags while this
        // select still steps through it could alter which rows it returns.
        while (statement.executeStep())
            tagIds.push_back (statement.getColumn (0).getInt());
    }

    TagChanges changes;

    for (auto tagId : tagIds)
    {
        log.log ("LocalDataService:: Removing tag from file " + juce::String (fileId) + ". Tag " + juce::String (tagId));

        // A tag that fails is logged by deleteTagRow and left out of the changes; the remaining
        // tags are still removed.
        if (const auto removed = deleteTagRow (fileId, tagId))
            changes.append (*removed);
    }

    return changes;
}

bool FileTagStore::retagFile (const juce::File& file, const FileSource& source, const std::vector<TagNode::Ptr>& tags, int fileId)
{
    const auto root = source.getRoot();
    const auto folder = file.getParentDirectory();
    const auto relativeFolder = relativeFolderPath (folder, root);
    // Size and date come from the disk, before the transaction starts; a missing file stores 0 for
    // both.
    const auto exists = file.existsAsFile();
    const auto size = exists ? file.getSize() : (juce::int64) 0;
    const auto created = exists ? file.getCreationTime().toMilliseconds() : (juce::int64) 0;

    // Store tags alone don't make a file tagged: it keeps its Untagged row then.
    const auto hasRealTag = std::any_of (tags.begin(), tags.end(),
                                         [] (const TagNode::Ptr& t) { return t != nullptr && t->getId() > 0 && ! t->isStoreTag(); });

    try
    {
        WriterSavepoint transaction (connection, "retagFile");
        auto writer = connection.access();
        int untaggedRemoved = 0;

        // The new rows repeat the file's stored length and loop flag, so its
        // tag rows never disagree with its files row.
        std::optional<double> length = -1.0;
        int loop = 0;
        {
            SQLite::Statement stored (writer.database(), "SELECT length, loop FROM files WHERE id = ?");
            stored.bind (1, fileId);

            // Three outcomes: without a files row the length stays -1 and loop 0, a NULL length
            // becomes an empty optional, and a number is carried over as it is.
            if (stored.executeStep())
            {
                length = stored.getColumn (0).isNull() ? std::nullopt : std::optional<double> (stored.getColumn (0).getDouble());
                loop = stored.getColumn (1).getInt();
            }
        }

        // Deleting first tells, through untaggedRemoved, whether the file was Untagged until now;
        // the loop below depends on that number, so this must stay ahead of it.
        if (hasRealTag)
        {
            auto& removeUntagged = writer.statement (StatementId::deleteFileTag);
            removeUntagged.bind (1, fileId);
            removeUntagged.bind (2, TagNode::untaggedId);
            untaggedRemoved = removeUntagged.exec();
        }

        for (auto& tag : tags)
        {
            if (tag == nullptr)
                continue;

            if (untaggedRemoved == 0)
            {
                // The table refuses a second row for the same file and tag, so the old one goes
                // first and the insert below acts as a replacement with fresh path, size and date.
                auto& remove = writer.statement (StatementId::deleteFileTag);
                remove.bind (1, fileId);
                remove.bind (2, tag->getId());
                remove.exec();
            }

            auto& insert = writer.statement (StatementId::insertFileTag);
            insert.bind (":FILEID", fileId);
            insert.bind (":TAGID", tag->getId());
            insert.bind (":FILEPATH", sqlText (relativeFolder));
            insert.bind (":FILENAME", sqlText (file.getFileName()));
            insert.bind (":SOURCEID", source.getId());

            // The bind without a value stores NULL, so an unknown length stays unknown in the tag
            // row too.
            if (length.has_value())
                insert.bind (":LENGTH", *length);
            else
                insert.bind (":LENGTH");

            insert.bind (":LOOP", loop);
            insert.bind (":TAGHASH", (int64_t) stringHash (tag->getName()));
            insert.bind (":FOLDER", sqlText (folder.getFullPathName()));
            insert.bind (":FILESIZE", (int64_t) size);
            insert.bind (":DATEADDED", (int64_t) created);
            insert.exec();
        }

        transaction.commit();
        return true;
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception replacing tags for file " + file.getFullPathName() + " " + juce::String (e.what()));
        return false;
    }
}

// Two steps give the files the tag: an Untagged row is turned into the new tag's row, then files
// still lacking the tag get a copy of one of their rows. Adding tag 7 to file 1 (Untagged), file 2
// (tag 5) and file 3 (tag 7 already) converts one row and inserts one; file 3 is passed over. The
// result is 2, tag 7 gains 2 and Untagged loses 1. A file without tag rows has nothing to convert
// or copy and is skipped.
std::pair<int, TagChanges> FileTagStore::insertTagRows (const std::set<int>& fileIds, int tagId)
{
    if (fileIds.empty())
        return {};

    const auto tag = tagsModel.getTagById (tagId);
    // An id the model doesn't know is treated like an ordinary tag.
    const auto isStoreTag = tag != nullptr && tag->isStoreTag();
    const auto ids = juce::String (tagFileIdsTable);

    WriterSavepoint transaction (connection, "addTagToFiles");
    auto writer = connection.access();
    auto& db = writer.database();
    // Filled inside the savepoint, so the many small inserts share its transaction instead of
    // committing one by one.
    fillFileIdTable (db, fileIds);

    int converted = 0;

    // A store tag never counts as a tag of its own: the Untagged row stays.
    if (! isStoreTag)
    {
        // NOT EXISTS leaves out a file that already has the tag, as converting would give it a
        // second row for the same tag, which the table refuses.
        SQLite::Statement convert (db, sqlText ("UPDATE file_tags SET tag_id = ?1, tag_hash = (SELECT tag_hash FROM tags WHERE id = ?1) "
                                                "WHERE tag_id = 0 AND file_id IN (SELECT id FROM " + ids + ") "
                                                "AND NOT EXISTS (SELECT 1 FROM file_tags AS o WHERE o.file_id = file_tags.file_id AND o.tag_id = ?1)"));
        convert.bind (1, tagId);
        converted = convert.exec();
    }

    // Has to run after the conversion: files converted there now have the tag and are skipped
    // here. MIN(id) picks one row per file, its oldest, as the template, so a file with four tags
    // still gains a single row, with path, length, folder and date copied from it.
    SQLite::Statement insert (db, sqlText ("INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, length, loop, tag_hash, folder_id, filesize, date_added) "
                                           "SELECT r.file_id, ?1, r.file_path, r.file_name, r.source_id, r.length, r.loop, (SELECT tag_hash FROM tags WHERE id = ?1), r.folder_id, r.filesize, r.date_added "
                                           "FROM file_tags AS r WHERE r.id IN (SELECT MIN(id) FROM file_tags WHERE file_id IN (SELECT id FROM " + ids + ") GROUP BY file_id) "
                                           "AND NOT EXISTS (SELECT 1 FROM file_tags AS o WHERE o.file_id = r.file_id AND o.tag_id = ?1)"));
    insert.bind (1, tagId);
    const auto inserted = insert.exec();

    // Untagged loses only the converted rows; an inserted row takes nothing from another tag.
    addToUseCount (tagId, converted + inserted);
    addToUseCount (TagNode::untaggedId, -converted);

    // Only files that have rows carry the tag now: ids of files that aren't
    // stored must not reach the file-tag map (selection counts are read from it).
    std::vector<int> tagged;
    {
        // Read after both writes, so it also returns files that had the tag before. The models add
        // only what is missing, while the counts below use the rows really changed.
        SQLite::Statement query (db, sqlText ("SELECT file_id FROM file_tags WHERE tag_id = ?1 AND file_id IN (SELECT id FROM " + ids + ")"));
        query.bind (1, tagId);

        while (query.executeStep())
            tagged.push_back (query.getColumn (0).getInt());
    }

    // Commits before the changes are built, so a failed commit throws and the models hear nothing.
    transaction.commit();

    TagChanges changes;

    for (auto fileId : tagged)
    {
        if (! isStoreTag)
            changes.removeFileTag (fileId, TagNode::untaggedId);

        changes.appendFileTagIfMissing (fileId, tagId);
    }

    changes.addCount (TagNode::untaggedId, -converted);
    changes.addCount (tagId, converted + inserted);
    return { converted + inserted, changes };
}

// Each matching row is either turned into an Untagged row or deleted. Taking tag 7 from file 1
// (only 7), file 2 (7 and a genre) and file 3 (7 and an ordinary tag 9) turns two rows Untagged
// and deletes one: tag 7 loses 3 and Untagged gains 2.
TagChanges FileTagStore::deleteTagRows (const std::set<int>& fileIds, const TagNode::Ptr& tag)
{
    if (fileIds.empty() || tag == nullptr)
        return {};

    const auto tagId = tag->getId();
    const auto ids = juce::String (tagFileIdsTable);

    WriterSavepoint transaction (connection, "removeTagFromFiles");
    auto writer = connection.access();
    auto& db = writer.database();
    fillFileIdTable (db, fileIds);

    // A file left without a real tag (genres, labels and stores don't count)
    // keeps its row as the Untagged row instead of losing it.
    SQLite::Statement convert (db, sqlText ("UPDATE file_tags SET tag_id = 0, tag_hash = ?2 "
                                            "WHERE tag_id = ?1 AND file_id IN (SELECT id FROM " + ids + ") "
                                            "AND NOT EXISTS (SELECT 1 FROM file_tags AS o WHERE o.file_id = file_tags.file_id AND (o.tag_id = 0 "
                                            "OR (o.tag_id <> ?1 AND o.tag_id IN (SELECT id FROM tags WHERE id > 0 AND IFNULL(type, 0) NOT IN ("
                                            + notRealTagTypes() + ")))))"));
    // The files about to turn Untagged, for the file-tag map.
    std::vector<int> turningUntagged;
    {
        // Must run before the conversion, after which these rows no longer carry the tag. Its
        // condition has to stay the same as the one in convert, or the map and the rows would
        // drift apart. The o.tag_id = 0 part keeps a file from getting a second Untagged row.
        // IFNULL is there because NULL NOT IN (...) is NULL, so a tag without a type would not
        // count as real.
        SQLite::Statement query (db, sqlText ("SELECT file_id FROM file_tags WHERE tag_id = ?1 AND file_id IN (SELECT id FROM " + ids + ") "
                                              "AND NOT EXISTS (SELECT 1 FROM file_tags AS o WHERE o.file_id = file_tags.file_id AND (o.tag_id = 0 "
                                              "OR (o.tag_id <> ?1 AND o.tag_id IN (SELECT id FROM tags WHERE id > 0 AND IFNULL(type, 0) NOT IN ("
                                              + notRealTagTypes() + ")))))"));
        query.bind (1, tagId);

        while (query.executeStep())
            turningUntagged.push_back (query.getColumn (0).getInt());
    }

    convert.bind (1, tagId);
    convert.bind (2, (int64_t) untaggedHash());
    const auto untagged = convert.exec();

    // Comes after the conversion, whose rows now have tag id 0 and no longer match. The other way
    // round, no row would be left to turn Untagged.
    SQLite::Statement remove (db, sqlText ("DELETE FROM file_tags WHERE tag_id = ?1 AND file_id IN (SELECT id FROM " + ids + ")"));
    remove.bind (1, tagId);
    const auto deleted = remove.exec();

    addToUseCount (tagId, -(untagged + deleted));
    addToUseCount (TagNode::untaggedId, untagged);
    transaction.commit();

    TagChanges changes;

    // Covers every requested id, with or without a row, while the counts below follow the rows
    // that changed.
    for (auto fileId : fileIds)
        changes.removeFileTag (fileId, tagId);

    for (auto fileId : turningUntagged)
        changes.appendFileTagIfMissing (fileId, TagNode::untaggedId);

    changes.addCount (tagId, -(untagged + deleted));
    changes.addCount (TagNode::untaggedId, untagged);
    return changes;
}

// Counts each file's rows apart from the ignored tags and keeps files with exactly one, if that
// one is the tag asked for. A file with Untagged, a store tag and tag 7 is returned for 7; one
// with 7 and 9 counts 2 and is not. With c = 1 the group has a single row, so its tag_id is
// unambiguous. Asking for an ignored tag finds nothing.
std::vector<int> FileTagStore::getFilesOnlyTaggedWith (int tagId)
{
    // Untagged and store rows don't count; one bound value per listed id.
    std::vector<int> ignoredIds { TagNode::untaggedId };

    for (auto& tag : tagsModel.getAllTags())
        if (tag->isStoreTag() && tag->getId() > 0)
            ignoredIds.push_back (tag->getId());

    std::vector<int> fileIds;

    try
    {
        auto writer = connection.access();
        SQLite::Statement query (writer.database(),
                                 sqlText ("SELECT file_id FROM (SELECT file_id, tag_id, COUNT(*) AS c FROM file_tags WHERE tag_id NOT IN ("
                                          + placeholders (ignoredIds.size()) + ") GROUP BY file_id) WHERE c = 1 AND tag_id = ?"));
        // SQLite numbers bound values from 1. With ignored ids 0 and 30 the loop fills places 1
        // and 2 and leaves index at 3, the place of tagId.
        int index = 1;

        for (auto id : ignoredIds)
            query.bind (index++, id);

        query.bind (index, tagId);

        while (query.executeStep())
            fileIds.push_back (intOf (query.getColumn (0)));
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Couldn't get files only tagged with " + juce::String (tagId) + ": " + juce::String (e.what()));
    }

    return fileIds;
}

// Copies the data from the files row, as a file without tags has no tag row to copy from. The use
// count isn't touched; refreshUntaggedCount can take it from the rows afterwards.
TagChanges FileTagStore::insertUntaggedRow (int fileId)
{
    TagChanges changes;

    try
    {
        auto writer = connection.access();
        auto& insert = writer.statement (StatementId::insertFileTagForFile);
        insert.bind (1, TagNode::untaggedId);
        insert.bind (2, (int64_t) untaggedHash());
        insert.bind (3, fileId);
        insert.exec();
        changes.appendFileTagIfMissing (fileId, TagNode::untaggedId);
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Adding NoTag exception: " + juce::String (e.what()));
    }

    return changes;
}

std::optional<FileTagStore::CandidateFiles> FileTagStore::readUserTagCandidates()
{
    CandidateFiles candidates;

    try
    {
        auto writer = connection.access();
        auto& query = writer.statement (StatementId::selectFilesWithSourcePath);

        // The inner join leaves out files whose source has no filesources row. A file lying
        // directly in its source's root has only a marker as its path, so the source's own path
        // stands in for it.
        while (query.executeStep())
        {
            const auto folder = textOf (query.getColumn (2));
            candidates[intOf (query.getColumn (0))] = { textOf (query.getColumn (1)),
                                                        folder == rootRelativePath ? textOf (query.getColumn (3)) : folder };
        }
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception creating user tag " + juce::String (e.what()));
        // Drops what was read so far: an empty map means no files, no value means the read failed.
        return std::nullopt;
    }

    return candidates;
}

//==============================================================================
void FileTagStore::addToUseCount (int tagId, int delta)
{
    // A relative change, so delta may be negative or 0. An id without a tags row updates nothing
    // and raises no error.
    auto writer = connection.access();
    auto& increment = writer.statement (StatementId::addTagUseCount);
    increment.bind (1, delta);
    increment.bind (2, tagId);
    increment.exec();
}

TagChanges FileTagStore::writeTagCounts (const std::map<int, int>& countsByTagId)
{
    TagChanges changes;

    try
    {
        // There is no transaction here. Each count is noted right after it was written, so if a
        // later one fails, the returned changes still match what this loop wrote.
        for (auto& [tagId, count] : countsByTagId)
        {
            // This path only raises counts; zero and negative entries are ignored.
            if (count <= 0)
                continue;

            addToUseCount (tagId, count);
            changes.addCount (tagId, count);
        }
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception updating tag count : " + juce::String (e.what()));
    }

    return changes;
}

void FileTagStore::recountTagUsage()
{
    try
    {
        // The temporary access object lives until the end of the statement, so the connection
        // stays held while it runs. Tags without rows get 0. The models aren't told.
        connection.access().statement (StatementId::recountAllTagUse).exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Problem updating tag counts : " + juce::String (e.what()));
    }
}

// An empty list can mean no sources, no rows or a logged error; the caller can't tell them apart
// here, unlike with countTagsInBackground.
std::vector<std::pair<int, int>> FileTagStore::readTagCounts (const std::vector<int>& sourceIds, bool userLoggedIn)
{
    std::vector<std::pair<int, int>> counts;

    try
    {
        if (! sourceIds.empty())
        {
            auto writer = connection.access();
            countTagsOn (writer.database(), sourceIds, userLoggedIn, counts);
        }
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Couldn't get tag counts " + juce::String (e.what()));
    }

    return counts;
}

std::optional<std::vector<std::pair<int, int>>> FileTagStore::countTagsInBackground (const std::vector<int>& sourceIds, bool userLoggedIn,
                                                                                     const StopToken& stop)
{
    std::vector<std::pair<int, int>> counts;

    try
    {
        if (! sourceIds.empty())
        {
            // A connection of its own: the count takes a while over a big
            // library and the writer's lock stays free for the writes meanwhile.
            const auto path = connection.getPath();

            // Without a database file there is nothing for a second connection to open. This
            // counts as a finished read with no tags, not as a failure.
            if (path == juce::File() || ! path.existsAsFile())
                return counts;

            auto reader = openScanReader (path.getFullPathName().toStdString(), WriterConnection::busyTimeoutMs);
            // Declared after reader and so destroyed before it, as it works on that connection.
            const StoppableRead stoppable (reader, [&stop] { return stop.isStopped(); });
            countTagsOn (reader, sourceIds, userLoggedIn, counts);
        }
    }
    catch (const std::exception& e)
    {
        // A requested stop can surface as an exception from the interrupted read; that is expected
        // and isn't logged.
        if (! stop.isStopped())
            log.log ("LocalDataService:: Couldn't get tag counts " + juce::String (e.what()));

        return std::nullopt;
    }

    // The stop may also come after the last row, when nothing throws any more; the finished counts
    // are dropped then too.
    if (stop.isStopped())
        return std::nullopt;

    return counts;
}

void FileTagStore::applyTagCounts (const std::vector<std::pair<int, int>>& counts)
{
    models.tagCountsRead (counts);
}

void FileTagStore::countTagsOn (SQLite::Database& db, const std::vector<int>& sourceIds, bool userLoggedIn,
                                std::vector<std::pair<int, int>>& counts)
{
    // Counted here rather than grouped by SQLite: no index gives the rows in
    // tag order, and the sort it would make takes megabytes of heap that stay
    // resident in the host's allocator after the count. Without a login,
    // store samples that were never downloaded are not shown.
    const auto sql = userLoggedIn
        ? "SELECT tag_id FROM file_tags WHERE source_id IN (" + placeholders (sourceIds.size()) + ")"
        : "SELECT ft.tag_id FROM file_tags AS ft JOIN files AS f ON f.id = ft.file_id WHERE ft.source_id IN ("
              + placeholders (sourceIds.size()) + ") AND f.status IS NOT " + juce::String ((int) DownloadStatus::remote);

    // In the version without a login, IS NOT keeps files whose status is NULL, which a plain <>
    // would drop, and the join leaves out tag rows whose file has no files row.
    SQLite::Statement query (db, sqlText (sql));

    for (size_t i = 0; i < sourceIds.size(); ++i)
        query.bind ((int) i + 1, sourceIds[i]);

    std::unordered_map<int, int> filesOfTag;

    // Rows for tags 7, 3 and 7 leave 2 under 7 and 1 under 3, which the sort below turns into (3,
    // 1), (7, 2).
    while (query.executeStep())
        ++filesOfTag[intOf (query.getColumn (0))];

    // The new pairs are appended and only they are sorted; what the caller had in counts stays in
    // front. The start is kept as an index because the insert may move the vector's storage and
    // invalidate iterators.
    const auto first = counts.size();
    counts.insert (counts.end(), filesOfTag.begin(), filesOfTag.end());
    std::sort (counts.begin() + (std::ptrdiff_t) first, counts.end());
}

// Counts the rows afresh and hands the models an absolute value, so the result doesn't depend on
// what either count held before. If tags has no row with id 0, or an error occurs, the changes
// stay empty and the model keeps its number.
TagChanges FileTagStore::refreshUntaggedCount()
{
    TagChanges changes;

    try
    {
        auto writer = connection.access();
        writer.statement (StatementId::recountUntaggedUse).exec();
        auto& untaggedCount = writer.statement (StatementId::selectUntaggedUseCount);

        if (untaggedCount.executeStep())
            changes.setCount (TagNode::untaggedId, intOf (untaggedCount.getColumn (0)));
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Couldn't count untagged files " + juce::String (e.what()));
    }

    return changes;
}

} // namespace vexa
