/*
 * Keeps the tag tables (tags, their extra names, their excludes and the links to files) in step
 * with the in-memory tag model. Functions that work on rows take the writer connection and return
 * plain rows or a TagChanges set; the short public calls pass that result to the model afterwards.
 * Creating a tag goes the other way round: the model makes it first, and drops it again if its
 * rows can't be stored. Deleting a tag only marks its rows, which can then be restored or, for
 * user tags, erased for good. Links to files carry the hash of the tag's name, by which they find
 * their tag again after the factory tags are rebuilt.
 */
#include "database/TagStore.h"

#include "database/ModelUpdater.h"
#include "database/StorageHelpers.h"
#include "database/TagExistingJob.h"
#include "database/WriterSavepoint.h"
#include "state/TagsModel.h"
#include "state/StringHash.h"

#include <set>

namespace vexa
{

using namespace storage;

namespace
{
    // Held as text because it is joined into the SQL below. Ids from this one on are user tags and
    // lower ids are factory tags; the reset, restore and erase statements all rest on that split.
    const juce::String firstUserTag (TagNode::firstUserTagId);
    constexpr int storeTagType = (int) TagNode::storeTag;

    // Maps the number case by case instead of casting it, so a value that no case names becomes a
    // standard tag and not an enum value that doesn't exist. NULL arrives here as 0.
    TagNode::TagType tagTypeOf (const SQLite::Column& column)
    {
        switch (intOf (column))
        {
            case TagNode::keyTag:          return TagNode::keyTag;
            case TagNode::favouritesChip:  return TagNode::favouritesChip;
            case TagNode::textTag:         return TagNode::textTag;
            case TagNode::genreTag:        return TagNode::genreTag;
            case TagNode::labelTag:        return TagNode::labelTag;
            case TagNode::storeTag:        return TagNode::storeTag;
            default:                       return TagNode::standardTag;
        }
    }

    // A row of "SELECT * FROM tags": id, name, parent_id, use_count, deleted, tag_hash, type.
    TagStore::Row readTagRow (SQLite::Statement& query)
    {
        // Columns are read by position, so the table's column order must not change without this
        // function. Type (6) comes before hash (5) because the fields of Row are in that order.
        // The hash is read as 64 bits, since intOf would cut it short.
        return { intOf (query.getColumn (0)), textOf (query.getColumn (1)), intOf (query.getColumn (2)),
                 intOf (query.getColumn (3)), tagTypeOf (query.getColumn (6)), query.getColumn (5).getInt64() };
    }
}

TagStore::TagStore (WriterConnection& connectionToUse, FileTagStore& fileTagStore, ModelUpdater& modelsToUse, const TagsModel& tags,
                    MainLog& logToUse)
    : connection (connectionToUse),
      fileTags (fileTagStore),
      models (modelsToUse),
      tagsModel (tags),
      log (logToUse)
{
    // replaceTag writes 0 for both use_count and deleted: storing a tag brings it back to life
    // with no uses, and whoever stores it has to add or recount the uses afterwards. Statements
    // with a bare ? are bound by index, those with :NAME style parameters by name.
    connection.define ({
        { StatementId::selectLiveTags,           "SELECT * FROM tags WHERE deleted = 0 ORDER BY parent_id ASC" },
        { StatementId::replaceTag,               "REPLACE INTO tags VALUES (:ID, :NAME, :PARENT, 0, 0, :HASH, :TYPE)" },
        { StatementId::markTagDeleted,           "UPDATE tags SET deleted = 1, use_count = 0 WHERE id = ?" },
        { StatementId::updateTagParent,          "UPDATE tags SET parent_id = ? WHERE id = ?" },
        { StatementId::restoreUserTags,          "UPDATE tags SET deleted = 0 WHERE id >= " + firstUserTag },
        { StatementId::selectUserTagIds,         "SELECT id FROM tags WHERE id >= " + firstUserTag },
        { StatementId::selectDeletedUserTags,    "SELECT * FROM tags WHERE id >= " + firstUserTag + " AND deleted = 1 ORDER BY parent_id ASC" },
        { StatementId::deleteFactoryTags,        "DELETE FROM tags WHERE id < " + firstUserTag },
        { StatementId::deleteFactoryTagNames,    "DELETE FROM tag_names WHERE tag_id < " + firstUserTag },
        { StatementId::deleteFactoryTagExcludes, "DELETE FROM tag_excludes WHERE tag_id < " + firstUserTag },
        { StatementId::relinkFileTagsByHash,     "UPDATE file_tags SET tag_id = (SELECT id FROM tags WHERE tags.tag_hash = file_tags.tag_hash) WHERE tag_hash IN (SELECT tag_hash FROM tags)" },
        { StatementId::purgeDeletedUserTags,     "DELETE FROM tags WHERE deleted = 1 AND id >= " + firstUserTag },
        { StatementId::purgeDeletedUserTagNames, "DELETE FROM tag_names WHERE deleted = 1 AND tag_id >= " + firstUserTag },
        { StatementId::replaceTagName,           "REPLACE INTO tag_names VALUES (:ID, :NAME, 0, :HASH)" },
        { StatementId::selectLiveTagNames,       "SELECT * FROM tag_names WHERE deleted = 0" },
        { StatementId::markTagNamesDeleted,      "UPDATE tag_names SET deleted = 1 WHERE tag_id = ?" },
        { StatementId::deleteTagNameByName,      "DELETE FROM tag_names WHERE name = :NAME" },
        { StatementId::replaceTagExclude,        "REPLACE INTO tag_excludes VALUES (:ID, :EXCLUDE, 0, :HASH)" },
        { StatementId::selectLiveTagExcludes,    "SELECT * FROM tag_excludes WHERE deleted = 0" },
        { StatementId::markTagExcludesDeleted,   "UPDATE tag_excludes SET deleted = 1 WHERE tag_id = :ID" },
        { StatementId::deleteFileTagsOfTag,      "DELETE FROM file_tags WHERE tag_id = ?" },
    });
}

//==============================================================================
void TagStore::loadTags()
{
    // A tree that is already loaded is kept, so a second call neither reads the rows again nor
    // registers the keywords twice.
    if (models.isTagTreeLoaded())
        return;

    // Names and excludes go in after the tags they belong to. Without live tags the dictionary
    // supplies the tree and is written to the tables, so that a later start finds rows there.
    // Keywords are registered last, when either way has filled the model.
    if (getAndCreateTags() > 0)
    {
        log.log ("LocalDataService:: Get tag names from DB");
        loadTagNames();
        loadTagExcludes();
    }
    else
    {
        log.log ("LocalDataService:: No tags in database, loading from file");
        const auto dictionary = models.loadTagTree();
        log.log ("LocalDataService:: Saving tags to database");
        saveDictionary (dictionary);
    }

    models.registerKeywords();
}

int TagStore::getAndCreateTags()
{
    return models.tagsLoaded (readLiveTags());
}
void TagStore::loadTagNames()
{
    models.tagNamesLoaded (readTagNames());
}
void TagStore::loadTagExcludes()
{
    models.tagExcludesLoaded (readTagExcludes());
}
void TagStore::deleteTag (int tagId)
{
    // If deleting fails, the set that comes back has no steps, so there is nothing for the model
    // to follow.
    models.apply (deleteTagRows (tagId));
}
void TagStore::resetFactoryTags()
{
    // The tree is rebuilt from the dictionary before the rows are replaced, as the rows are
    // written from its nodes and take over their ids.
    models.apply (replaceFactoryTags (models.loadTagTree()));
}

void TagStore::restoreDeletedUserTags()
{
    // A failed restore gives no value and leaves the model alone. Having nothing to restore is a
    // success with empty lists.
    if (const auto deleted = restoreDeletedTagRows())
        models.deletedTagsRestored (*deleted);
}

TagNode::Ptr TagStore::createUserTag (const juce::String& name, TagNode::TagType type, bool applyToExisting,
                                      ThreadWithModal::Overlay* modals, const ThreadWithModal::Runner& runner)
{
    log.log ("LocalDataService:: Creating user tag " + name);

    if (! canCreateUserTag (name))
        return {};

    std::vector<int> matches;
    // The box the job showed in, while its editor is still open.
    ThreadWithModal::Overlay* finishedBox = nullptr;

    if (applyToExisting)
    {
        // No value ends the call before anything is made. An empty map goes on, and the tag is
        // created without files.
        const auto candidates = fileTags.readUserTagCandidates();

        if (! candidates.has_value())
            return {};

        // Matching runs before the tag exists anywhere, with no writer lock and no
        // transaction held: the job keeps the message loop going, and other
        // writers and taggers must get through without meeting a half-made tag.
        const TagNode probe (name, TagNode::notStoredId, nullptr);
        TagExistingJob job (modals);
        matches = job.applyTag (probe, *candidates, runner);
        finishedBox = job.getOverlay();

        // Cancelled: nothing of the tag was made, so nothing is left behind.
        if (matches.size() == 1 && matches.front() == TagExistingJob::cancelledResult)
            return {};
    }

    // The rows are written from this node and need its id, so the model has to make it first. When
    // storing fails it is taken out again, or the tree would show a tag that has no row.
    auto tag = models.createUserTag (name, type);
    const auto stored = storeUserTag (*tag, applyToExisting, matches);

    if (! stored.has_value())
    {
        models.removeTag (tag);
        return {};
    }

    // The model hears of the file links only now that they are committed.
    const auto& [count, changes] = *stored;
    models.apply (changes);

    if (finishedBox != nullptr)
        finishedBox->show (TRANS ("Finished applying new tag"),
                      TRANS ("Tag applied to {COUNT} files.").replace ("{COUNT}", juce::String (count)),
                      ThreadWithModal::okButtonFlag, true, {}, {}, ThreadWithModal::overlayWidth, ThreadWithModal::overlayMinHeight);

    return tag;
}

//==============================================================================
std::vector<TagStore::Row> TagStore::readLiveTags()
{
    // Rows are gathered first and given to the model by the caller, after the connection has been
    // released.
    std::vector<Row> rows;

    try
    {
        WriterSavepoint transaction (connection, "getAndCreateTags");
        auto writer = connection.access();
        auto& query = writer.statement (StatementId::selectLiveTags);

        while (query.executeStep())
            rows.push_back (readTagRow (query));

        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Couldn't get tags " + juce::String (e.what()));
    }

    return rows;
}

// Each pair is a tag id and one of its names; a tag with several names gives several pairs.
std::vector<TagStore::IdAndText> TagStore::readTagNames()
{
    std::vector<IdAndText> names;

    try
    {
        auto writer = connection.access();
        auto& query = writer.statement (StatementId::selectLiveTagNames);

        while (query.executeStep())
            names.emplace_back (intOf (query.getColumn (0)), textOf (query.getColumn (1)));
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Couldn't get tag names " + juce::String (e.what()));
    }

    return names;
}

std::vector<TagStore::IdAndText> TagStore::readTagExcludes()
{
    std::vector<IdAndText> excludes;

    try
    {
        auto writer = connection.access();
        auto& query = writer.statement (StatementId::selectLiveTagExcludes);

        while (query.executeStep())
            excludes.emplace_back (intOf (query.getColumn (0)), textOf (query.getColumn (1)));
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Couldn't get tag excludes " + juce::String (e.what()));
    }

    return excludes;
}

// One savepoint spans the whole dictionary. A tag that can't be written is logged by saveTag and
// the rest still go in.
void TagStore::saveDictionary (const std::vector<TagNode::Ptr>& tags)
{
    WriterSavepoint transaction (connection, "loadTags");

    for (auto& tag : tags)
        saveTag (*tag);

    transaction.commit();
}

// Writes the tag's row, then one row for each extra name and exclude. Exceptions pass through to
// the caller: storeUserTag gives up the whole tag on one, while saveTag logs it and returns. A
// negative id means the tag has no place in the tables, and nothing is written.
void TagStore::writeTag (const TagNode& tag)
{
    if (tag.getId() < 0)
        return;

    auto writer = connection.access();
    // Name and exclude rows carry the hash of the tag's own name too, not that of the text they
    // hold.
    const auto hash = stringHash (tag.getName());

    auto& replaceTag = writer.statement (StatementId::replaceTag);
    replaceTag.bind (":ID", tag.getId());
    replaceTag.bind (":NAME", sqlText (tag.getName()));
    replaceTag.bind (":PARENT", tag.getParentId());
    replaceTag.bind (":HASH", (int64_t) hash);
    replaceTag.bind (":TYPE", (int) tag.getType());
    replaceTag.exec();

    for (auto& name : tag.getNames())
    {
        auto& replaceName = writer.statement (StatementId::replaceTagName);
        replaceName.bind (":ID", tag.getId());
        replaceName.bind (":NAME", sqlText (name));
        replaceName.bind (":HASH", (int64_t) hash);
        replaceName.exec();
    }

    for (auto& exclude : tag.getExcludes())
    {
        auto& replaceExclude = writer.statement (StatementId::replaceTagExclude);
        replaceExclude.bind (":ID", tag.getId());
        replaceExclude.bind (":EXCLUDE", sqlText (exclude));
        replaceExclude.bind (":HASH", (int64_t) hash);
        replaceExclude.exec();
    }
}

// For bulk writes, where one bad tag must not stop the others.
void TagStore::saveTag (const TagNode& tag)
{
    try
    {
        writeTag (tag);
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Insert tag exception: " + juce::String (e.what()));
    }
}

//==============================================================================
// Storing a tag replaces any row of the same name or hash: a taken name would
// wipe out the live tag that has it.
bool TagStore::canCreateUserTag (const juce::String& name)
{
    try
    {
        // Deleted tags don't count as taken, since storeUserTag clears them away. The model is
        // asked as well as the rows, by hash. An empty name is refused, and so is any name that
        // couldn't be checked because the database threw.
        auto writer = connection.access();
        SQLite::Statement taken (writer.database(), "SELECT count(*) FROM tags WHERE deleted = 0 AND (name = ? OR tag_hash = ?)");
        taken.bind (1, sqlText (name));
        taken.bind (2, (int64_t) stringHash (name));

        if (name.isEmpty() || tagsModel.getTagByHash (stringHash (name)) != nullptr || (taken.executeStep() && taken.getColumn (0).getInt() > 0))
        {
            log.log ("LocalDataService:: Couldn't create user tag, the name is taken: " + name);
            return false;
        }

        return true;
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception creating user tag " + juce::String (e.what()));
        return false;
    }
}

// Writes the tag and its file links in one savepoint. Returns the number of files tagged with the
// changes for the model, or no value when something threw, in which case the caller must undo the
// model's node.
std::optional<std::pair<int, TagChanges>> TagStore::storeUserTag (const TagNode& tag, bool applyToExisting, const std::vector<int>& matches)
{
    const auto name = tag.getName();
    TagChanges changes;
    int count = 0;

    try
    {
        WriterSavepoint transaction (connection, "createUserTag");
        auto writer = connection.access();

        // A deleted tag of the same name makes way for the new one, rows and all.
        for (auto* table : { "tag_names", "tag_excludes" })
        {
            // A table name can't be bound, so it is joined in from the fixed list above, while the
            // tag's name and hash are bound. This has to run before writeTag: the subquery finds
            // the old ids through the deleted row, and storing the new tag replaces that row.
            SQLite::Statement purge (writer.database(), sqlText ("DELETE FROM " + juce::String (table) + " WHERE tag_id IN "
                                                                 "(SELECT id FROM tags WHERE deleted = 1 AND (name = ? OR tag_hash = ?))"));
            purge.bind (1, sqlText (name));
            purge.bind (2, (int64_t) stringHash (name));
            purge.exec();
        }

        writeTag (tag);

        if (applyToExisting)
        {
            const auto hash = stringHash (name);

            // Each match becomes one link row. The count follows the rows really inserted and not
            // the matches: with 5 matches, one of them removed meanwhile, it ends at 4, and 4 is
            // what the row's use count, the model and the finishing message get.
            for (auto fileId : matches)
            {
                auto& insert = writer.statement (StatementId::insertFileTagForFile);
                insert.bind (1, tag.getId());
                insert.bind (2, (int64_t) hash);
                insert.bind (3, fileId);

                // A file removed while the job ran has no row to copy.
                if (insert.exec() == 0)
                    continue;

                ++count;
                changes.appendFileTagIfMissing (fileId, tag.getId());

                // A file that now has a real tag must no longer be listed as untagged. The step is
                // recorded only if there was such a row to remove.
                if (const auto removed = fileTags.deleteTagRow (fileId, TagNode::untaggedId))
                    changes.append (*removed);
            }

            log.log ("LocalDataService:: Tag Count " + juce::String (count));
            // writeTag stored the tag with a use count of 0, so the count is added here, inside
            // the same savepoint.
            fileTags.addToUseCount (tag.getId(), count);
        }

        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Exception creating user tag " + juce::String (e.what()));
        return std::nullopt;
    }

    // Taking out Untagged rows alters that tag's count too, so its refresh travels in the same
    // set. The new tag's count goes to the model as a change, matching what was added to its row.
    changes.append (fileTags.refreshUntaggedCount());
    changes.addCount (tag.getId(), count);
    return std::make_pair (count, changes);
}

// Removes the tag's file links for good but only marks the tag, its names and its excludes as
// deleted. A later restore therefore brings the tag back without its files.
TagChanges TagStore::deleteTagRows (int tagId)
{
    // Ids below 1 are ignored, which includes a tag that was never stored.
    if (tagId < 1)
        return {};

    // This must be asked before the links are deleted, because afterwards nothing tells which
    // files had only this tag.
    const auto onlyThisTag = fileTags.getFilesOnlyTaggedWith (tagId);
    TagChanges changes;

    try
    {
        WriterSavepoint transaction (connection, "deleteTag");
        auto writer = connection.access();

        // These three statements each take the tag id as their single positional parameter. The
        // excludes statement names its parameter, so it is bound apart from them.
        for (auto id : { StatementId::deleteFileTagsOfTag, StatementId::markTagDeleted, StatementId::markTagNamesDeleted })
        {
            auto& statement = writer.statement (id);
            statement.bind (1, tagId);
            statement.exec();
        }

        auto& markExcludes = writer.statement (StatementId::markTagExcludesDeleted);
        markExcludes.bind (":ID", tagId);
        markExcludes.exec();

        // Files that would be left without a tag get the Untagged row, and the model's lists
        // follow in the same order: first the tag goes, then Untagged comes in.
        for (auto fileId : onlyThisTag)
        {
            // Other entries of the file (a store tag) stay; only this tag goes.
            changes.removeFileTag (fileId, tagId);
            changes.append (fileTags.insertUntaggedRow (fileId));
        }

        // Recounted after the inserts above and still inside the savepoint, so the number read
        // next includes the files just marked untagged.
        writer.statement (StatementId::recountUntaggedUse).exec();
        auto& untaggedCount = writer.statement (StatementId::selectUntaggedUseCount);
        const auto count = untaggedCount.executeStep() ? intOf (untaggedCount.getColumn (0)) : 0;
        // Only one row was fetched, so the query is still open and holds its read. Resetting it
        // ends that read before the commit.
        untaggedCount.reset();
        transaction.commit();

        // Set outright and not moved by a difference, because the number comes straight from the
        // recounted row.
        changes.setCount (TagNode::untaggedId, count);
        return changes;
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Delete tag exception: " + juce::String (e.what()));
        return {};
    }
}

// Really removes the row instead of marking it, so a restore can't bring this name back. It goes
// by the name alone, whichever tag the row belongs to.
void TagStore::deleteTagName (const juce::String& name)
{
    try
    {
        auto writer = connection.access();
        auto& remove = writer.statement (StatementId::deleteTagNameByName);
        remove.bind (":NAME", sqlText (name));
        remove.exec();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: exception deleting tag name " + juce::String (e.what()));
    }
}

// Moves all the given tags under one parent in a single savepoint. Only the rows change here, and
// an error is logged without reaching the caller.
void TagStore::setTagParents (const std::vector<TagNode::Ptr>& tags, int parentId)
{
    try
    {
        WriterSavepoint transaction (connection, "setTagParents");
        auto writer = connection.access();

        for (auto& tag : tags)
        {
            auto& update = writer.statement (StatementId::updateTagParent);
            update.bind (1, parentId);
            update.bind (2, tag->getId());
            update.exec();
        }

        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: " + juce::String (e.what()));
    }
}

// Deleted user tags are included, as the query doesn't look at the deleted mark: their rows still
// hold their ids.
std::vector<int> TagStore::getUserTagIds()
{
    std::vector<int> ids;

    try
    {
        auto writer = connection.access();
        auto& query = writer.statement (StatementId::selectUserTagIds);

        while (query.executeStep())
            ids.push_back (intOf (query.getColumn (0)));
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Couldn't get user tags from DB " + juce::String (e.what()));
    }

    return ids;
}

// Ends the chance to restore: the rows marked as deleted leave all three tables. Live user tags
// and factory tags, even marked ones, stay.
void TagStore::eraseDeletedUserTags()
{
    try
    {
        WriterSavepoint transaction (connection, "eraseDeletedUserTags");
        auto writer = connection.access();
        writer.statement (StatementId::purgeDeletedUserTags).exec();
        writer.statement (StatementId::purgeDeletedUserTagNames).exec();
        writer.database().exec (sqlText ("DELETE FROM tag_excludes WHERE deleted = 1 AND tag_id >= " + firstUserTag));
        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Problem erasing user tags : " + juce::String (e.what()));
    }
}

// Unmarks every deleted user tag and returns what came back, so the model can rebuild the nodes.
// The result has no value on an error.
std::optional<TagStore::DeletedTags> TagStore::restoreDeletedTagRows()
{
    DeletedTags deleted;
    const auto userRange = "tag_id >= " + firstUserTag;

    try
    {
        WriterSavepoint transaction (connection, "restoreDeletedUserTags");
        auto writer = connection.access();
        auto& db = writer.database();

        // All three reads must come before the updates below: the rows are found by their deleted
        // mark, and once that is cleared they look like any live tag.
        auto& query = writer.statement (StatementId::selectDeletedUserTags);

        while (query.executeStep())
            deleted.tags.push_back (readTagRow (query));

        // The names and excludes the tags had come back with them.
        SQLite::Statement nameQuery (db, sqlText ("SELECT tag_id, name FROM tag_names WHERE deleted = 1 AND " + userRange));

        while (nameQuery.executeStep())
            deleted.names.emplace_back (intOf (nameQuery.getColumn (0)), textOf (nameQuery.getColumn (1)));

        SQLite::Statement excludeQuery (db, sqlText ("SELECT tag_id, exclude FROM tag_excludes WHERE deleted = 1 AND " + userRange));

        while (excludeQuery.executeStep())
            deleted.excludes.emplace_back (intOf (excludeQuery.getColumn (0)), textOf (excludeQuery.getColumn (1)));

        // These updates cover the whole user range. Rows that were live already keep the value
        // they had.
        writer.statement (StatementId::restoreUserTags).exec();
        db.exec (sqlText ("UPDATE tag_names SET deleted = 0 WHERE " + userRange));
        db.exec (sqlText ("UPDATE tag_excludes SET deleted = 0 WHERE " + userRange));

        // A tag whose parent is gone for good comes back under the root.
        std::set<int> knownIds;

        // Collected in full before any parent is checked, because a child may be listed ahead of
        // its parent.
        for (auto& tag : deleted.tags)
            knownIds.insert (tag.id);

        for (auto& tag : deleted.tags)
        {
            // A parent is good if it is the root (notStoredId), comes back in this same restore,
            // or is in the model now. For instance, a deleted tag and its deleted parent return
            // together with their link intact.
            if (tag.parentId == TagNode::notStoredId || knownIds.count (tag.parentId) > 0 || tagsModel.getTagById (tag.parentId) != nullptr)
                continue;

            // Changed in the returned row as well as in the table, so the model puts the tag in
            // the same place as the database.
            tag.parentId = TagNode::notStoredId;
            auto& update = writer.statement (StatementId::updateTagParent);
            update.bind (1, tag.parentId);
            update.bind (2, tag.id);
            update.exec();
        }

        transaction.commit();
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Problem restoring user tags : " + juce::String (e.what()));
        return std::nullopt;
    }

    return deleted;
}

// Swaps the factory tags for the dictionary's and points the file links at the new ids. The ids
// may differ from the old ones, so links are matched by name hash. User tags keep their rows.
TagChanges TagStore::replaceFactoryTags (const std::vector<TagNode::Ptr>& dictionaryTags)
{
    try
    {
        WriterSavepoint transaction (connection, "resetFactoryTags");
        auto writer = connection.access();
        auto& db = writer.database();
        TagChanges changes;

        log.log ("LocalDataService:: Deleting factory tags from database");

        // The old rows go first, so that factory tags the dictionary no longer has don't survive
        // the reset.
        for (auto id : { StatementId::deleteFactoryTags, StatementId::deleteFactoryTagNames, StatementId::deleteFactoryTagExcludes })
            writer.statement (id).exec();

        log.log ("LocalDataService:: Saving tags to database");

        for (auto& tag : dictionaryTags)
            saveTag (*tag);

        log.log ("LocalDataService:: Fixing file tags in database");
        // Every link is moved out of the way before any is matched, or a link whose tag is gone
        // would keep a number that a rebuilt tag may now use. Links of user tags are shifted too
        // and get their id back through their own hash. A link without a matching hash keeps the
        // shifted number: one at 12 stays at 12 plus the offset.
        db.exec (sqlText ("UPDATE file_tags SET tag_id = tag_id + " + juce::String (shiftedFileTagIdOffset)));
        writer.statement (StatementId::relinkFileTagsByHash).exec();

        // Rows whose tag left the dictionary point at no tag; a file left with
        // nothing but such rows (or store rows) gets its Untagged row back.
        SQLite::Statement orphans (db, sqlText ("SELECT f.id FROM files AS f WHERE NOT EXISTS (SELECT 1 FROM file_tags AS ft JOIN tags AS t "
                                                "ON t.id = ft.tag_id WHERE ft.file_id = f.id AND IFNULL(t.type, 0) <> "
                                                + juce::String (storeTagType) + ")"));
        std::vector<int> untagged;

        // The ids are read to the end and the query is reset before anything is inserted, since
        // the inserts go into the very table it looks through.
        while (orphans.executeStep())
            untagged.push_back (intOf (orphans.getColumn (0)));

        orphans.reset();

        // The changes these inserts report are not kept, as the complete file tag lists are read
        // again below.
        for (auto fileId : untagged)
            fileTags.insertUntaggedRow (fileId);

        transaction.commit();

        log.log ("LocalDataService:: Updating tag counts in database");
        // The rebuilt rows were stored with a use count of 0, so the counts have to be worked out
        // again from the links.
        writer.statement (StatementId::recountAllTagUse).exec();

        // The rows now carry the ids of the rebuilt tree.
        changes.clearFileTagMap();
        // Steps are followed in order, so the old lists are emptied before the ones read from the
        // relinked rows come in.
        changes.append (fileTags.readFileTagMap());
        return changes;
    }
    catch (const std::exception& e)
    {
        log.log ("LocalDataService:: Problem restoring factory tags : " + juce::String (e.what()));
        return {};
    }
}

} // namespace vexa
