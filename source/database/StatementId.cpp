/*
 * Maps a statement id to the SQL text to prepare for it; nothing is prepared, bound or run here.
 * Values arrive as bound parameters, the plain ? ones numbered in the order they appear, while the
 * border between factory and user tags is a constant joined into the text. Inserts without a
 * column list rely on the tables' column order and count, so a schema change has to be matched
 * here. The file_tags table repeats columns of files, such as loop and length, and a change to
 * those needs the statements for both tables.
 */
#include "database/StatementId.h"

namespace vexa
{

// The switch has no default, so a compiler that warns about unhandled enumerators can point out an
// id added without its SQL.
juce::String getStatementSql (StatementId id)
{
    switch (id)
    {
        case StatementId::replaceAppMeta:
            return "REPLACE INTO appmeta VALUES (?, ?)";
        case StatementId::selectAppMeta:
            return "SELECT * FROM appmeta";
        // The id is passed as NULL, so the caller can't choose it, and a row that displaces
        // another does not take over its id from here.
        case StatementId::replaceFileSource:
            return "REPLACE INTO filesources VALUES (NULL, :NAME, :PATH, :STATUS, :FILECOUNT, :TAGGEDCOUNT, :ANALYSEDCOUNT, :ORDER, :PRODUCTID)";
        case StatementId::updateSourceStatus:
            return "UPDATE filesources SET status = ? WHERE id = ?";
        // An inner join on equal paths: a source comes back only if a folder row has exactly its
        // path. That folder's id follows the source's own columns as folder_id.
        case StatementId::selectSourcesWithRootFolder:
            return "SELECT filesources.*, folders.id as folder_id FROM filesources, folders where filesources.path == folders.path";
        case StatementId::deleteSource:
            return "DELETE FROM filesources WHERE id=?";
        case StatementId::updateSourceFileCount:
            return "UPDATE filesources SET file_count = ? WHERE id = ?";
        case StatementId::updateSourceName:
            return "UPDATE filesources SET name = ? WHERE id = ?";
        case StatementId::updateSourceTaggedCount:
            return "UPDATE filesources SET tagged_count = ? WHERE id = ?";
        case StatementId::updateSourceProductId:
            return "UPDATE filesources SET product_id = :PRODUCTID WHERE id = :SOURCEID";
        // A file whose status is NULL is not counted, since NULL <> x is not true in SQL.
        case StatementId::countSourceFilesNotInStatus:
            return "SELECT count(id) FROM files WHERE source_id = :SOURCEID AND status <> :REMOTESTATUS";
        case StatementId::replaceUserProduct:
            return "REPLACE INTO user_products VALUES (:USERID, :PRODUCTID)";
        case StatementId::selectUserProducts:
            return "SELECT * FROM user_products";
        case StatementId::updateFilesStatusOfSource:
            return "UPDATE files SET status = :STATUS WHERE source_id = :SOURCEID";
        case StatementId::selectLiveTags:
            return "SELECT * FROM tags WHERE deleted = 0 ORDER BY parent_id ASC";
        // Two columns are written as constant 0, so storing a tag again under its id resets them
        // instead of keeping what they held.
        case StatementId::replaceTag:
            return "REPLACE INTO tags VALUES (:ID, :NAME, :PARENT, 0, 0, :HASH, :TYPE)";
        // The row stays and selectLiveTags skips it, which lets restoreUserTags bring the tag back
        // until purgeDeletedUserTags deletes it for good.
        case StatementId::markTagDeleted:
            return "UPDATE tags SET deleted = 1, use_count = 0 WHERE id = ?";
        // Takes a change, not a total, and binds it before the id: -1 turns a use count of 5 into
        // 4.
        case StatementId::addTagUseCount:
            return "UPDATE tags SET use_count = use_count + ? WHERE id = ?";
        case StatementId::updateTagParent:
            return "UPDATE tags SET parent_id = ? WHERE id = ?";
        // Runs the count once per tag, deleted ones included. A tag without file_tags rows gets 0,
        // as COUNT never yields NULL.
        case StatementId::recountAllTagUse:
            return "UPDATE tags SET use_count = (SELECT COUNT(tag_id) FROM file_tags WHERE tags.id = file_tags.tag_id)";
        // With c = 1 the group holds a single row, so the ungrouped tag_id is that row's tag. For
        // tag 3, a file with only tag 3 is returned, and one with tags 3 and 5 has c = 2 and is
        // not.
        case StatementId::selectFilesWithOnlyTag:
            return "SELECT file_id FROM (SELECT file_id, tag_id, COUNT(*) AS c FROM file_tags WHERE tag_id NOT IN (:STOREIDS) GROUP BY file_id) WHERE c = 1 AND tag_id = :TAGID";
        // Clears only the flag on tags. Use counts stay at the 0 that markTagDeleted wrote until a
        // recount, and names flagged in tag_names stay flagged.
        case StatementId::restoreUserTags:
            return juce::String ("UPDATE tags SET deleted = 0 WHERE id >= ") + juce::String (firstUserTagId);
        case StatementId::selectUserTagIds:
            return juce::String ("SELECT id FROM tags WHERE id >= ") + juce::String (firstUserTagId);
        case StatementId::selectDeletedUserTags:
            return juce::String ("SELECT * FROM tags WHERE id >= ") + juce::String (firstUserTagId) + " AND deleted = 1 ORDER BY parent_id ASC";
        case StatementId::deleteFactoryTags:
            return juce::String ("DELETE FROM tags WHERE id < ") + juce::String (firstUserTagId);
        case StatementId::deleteFactoryTagNames:
            return juce::String ("DELETE FROM tag_names WHERE tag_id < ") + juce::String (firstUserTagId);
        case StatementId::deleteFactoryTagExcludes:
            return juce::String ("DELETE FROM tag_excludes WHERE tag_id < ") + juce::String (firstUserTagId);
        // Points file tags at the tag that now carries their hash, for when tags have been stored
        // again under other ids. The outer WHERE matters: without it, a row whose hash no tag has
        // would get a NULL tag_id.
        case StatementId::relinkFileTagsByHash:
            return "UPDATE file_tags SET tag_id = (SELECT id FROM tags WHERE tags.tag_hash = file_tags.tag_hash) WHERE tag_hash IN (SELECT tag_hash FROM tags)";
        case StatementId::purgeDeletedUserTags:
            return juce::String ("DELETE FROM tags WHERE deleted = 1 AND id >= ") + juce::String (firstUserTagId);
        case StatementId::purgeDeletedUserTagNames:
            return juce::String ("DELETE FROM tag_names WHERE deleted = 1 AND tag_id >= ") + juce::String (firstUserTagId);
        case StatementId::replaceFavourite:
            return "REPLACE INTO favourites VALUES (?)";
        case StatementId::deleteFavourite:
            return "DELETE FROM favourites WHERE file_id = ?";
        case StatementId::selectFavourites:
            return "SELECT * FROM favourites";
        case StatementId::deleteAllFavourites:
            return "DELETE FROM favourites";
        // The file_id in the subquery is that of the favourites row being tested. Run it after the
        // files are deleted, or their favourites still find a match and stay.
        case StatementId::deleteOrphanFavourites:
            return "DELETE FROM favourites WHERE NOT EXISTS(SELECT NULL FROM files f WHERE f.id = file_id)";
        // No id is given, so a row that replaces another gets a new one. Nothing here carries the
        // old id's references over, such as the parent_id of child folders or the folder_id of
        // files.
        case StatementId::replaceFolder:
            return "REPLACE INTO folders (path, source_id, last_modified, parent_id, child_count) VALUES (?, ?, ?, ?, ?)";
        case StatementId::selectSourceFolders:
            return "SELECT * FROM folders WHERE source_id = ? order by path";
        case StatementId::selectChildFolders:
            return "SELECT * FROM folders WHERE parent_id = ? order by path";
        // Climbs from the folder at the path to its topmost ancestor, the folder itself included,
        // and stops when a parent_id matches no row. Rows come by parent id, not by depth: folders
        // 9 (parent 4), 4 (parent 1) and 1 (parent 0) come as 1, 4, 9. UNION ALL keeps repeats, so
        // the parent links must never form a loop, or the climb would not end.
        case StatementId::selectFolderParents:
            return "WITH parent AS(SELECT id, path, source_id, last_modified, parent_id, child_count from folders WHERE path = :FOLDER_PATH UNION ALL SELECT t.id, t.path, t.source_id, t.last_modified, t.parent_id, t.child_count FROM parent INNER JOIN folders t ON t.id =  parent.parent_id) select * from parent order by parent_id";
        case StatementId::deleteSourceFolders:
            return "DELETE FROM folders WHERE source_id = ?";
        case StatementId::deleteFolderByPath:
            return "DELETE FROM folders WHERE path = ?";
        case StatementId::updateFolderLastModified:
            return "UPDATE folders SET last_modified = ? WHERE path = ?";
        case StatementId::updateSourcePath:
            return "UPDATE filesources SET path = ? WHERE id = ?";
        // The new path is bound first and the old one second. One row's path changes; the paths of
        // folders below it need their own updates.
        case StatementId::updateFolderPath:
            return "UPDATE folders SET path = ? WHERE path = ?";
        case StatementId::addFolderChildCountById:
            return "UPDATE folders SET child_count = child_count + ? WHERE id = ?";
        case StatementId::addFolderChildCountByPath:
            return "UPDATE folders SET child_count = child_count + ? WHERE path = ?";
        // Collects the folders at every depth below the given one, without that one itself. As in
        // selectFolderParents, the recursion ends only if the parent links have no loop.
        case StatementId::selectDescendantFolderIds:
            return "WITH children AS (SELECT id, parent_id FROM folders WHERE parent_id = :PARENT_ID UNION ALL SELECT folders.id, folders.parent_id FROM folders JOIN children ON folders.parent_id = children.id) SELECT id FROM children";
        // The || binds tighter than LIKE, so the pattern is the bound text followed by %. Bound as
        // "/a/b/" it finds what lies below that folder; as "/a/b" it finds that folder's own row
        // too.
        case StatementId::selectFoldersUnderPath:
            return "SELECT id, path FROM folders WHERE path LIKE ? || '%'";
        // Tells which direct children of a folder have children themselves. If folder 1 holds 2
        // and 3, and only 2 holds a folder, the answer is 2.
        case StatementId::selectChildFoldersWithChildren:
            return "with children as (select id from folders where parent_id = ?) select distinct(f.parent_id) from folders f where f.parent_id in (select * from children c);";
        case StatementId::countChildFolders:
            return "SELECT count(id) FROM folders WHERE parent_id = :ID";
        // The new source id is bound first, the old one second.
        case StatementId::moveFoldersToSource:
            return "UPDATE folders SET source_id = ? WHERE source_id = ?";
        // Binds prefix, new source id, old source id. The path "." loses its dot and the outer
        // trim takes the slash left at the end, so with the prefix "Sub/" a path "." becomes "Sub"
        // and "Kicks" becomes "Sub/Kicks".
        case StatementId::rebaseSourceFileTagPaths:
            return "UPDATE file_tags SET file_path = trim(? || ltrim(file_path, '.'), '/'), source_id = ? WHERE source_id = ?";
        // Has to build paths exactly as rebaseSourceFileTagPaths does, since file_tags keeps its
        // own copy of each file's path.
        case StatementId::rebaseSourceFilePaths:
            return "UPDATE files SET path = trim(? || ltrim(path, '.'), '/'), source_id = ? WHERE source_id = ?";
        // The count makes this an aggregate, so it gives one row even when nothing matches: count
        // 0, with path and id NULL. Check the count, not whether a row came.
        case StatementId::selectFolderByPath:
            return "SELECT count(path), path, id FROM folders WHERE path=?";
        case StatementId::countFilesAtPathInSource:
            return "SELECT count(id) FROM files WHERE path=? AND name=? AND source_id=?";
        case StatementId::replaceTagName:
            return "REPLACE INTO tag_names VALUES (:ID, :NAME, 0, :HASH)";
        case StatementId::selectLiveTagNames:
            return "SELECT * FROM tag_names WHERE deleted = 0";
        case StatementId::markTagNamesDeleted:
            return "UPDATE tag_names SET deleted = 1 WHERE tag_id = ?";
        // Deletes outright and by name alone, whichever tag the name belongs to, where
        // markTagNamesDeleted only flags the names of one tag.
        case StatementId::deleteTagNameByName:
            return "DELETE FROM tag_names WHERE name = :NAME";
        case StatementId::replaceTagExclude:
            return "REPLACE INTO tag_excludes VALUES (:ID, :EXCLUDE, 0, :HASH)";
        case StatementId::selectLiveTagExcludes:
            return "SELECT * FROM tag_excludes WHERE deleted = 0";
        case StatementId::markTagExcludesDeleted:
            return "UPDATE tag_excludes SET deleted = 1 WHERE tag_id = :ID";
        // The folder id is looked up from the path bound to :FOLDER and is stored as NULL if no
        // such folder row exists, so the folder has to be stored first.
        case StatementId::insertFileTag:
            return "INSERT INTO file_tags VALUES(NULL, :FILEID, :TAGID, :FILEPATH, :FILENAME, :SOURCEID,:LENGTH,:LOOP,:TAGHASH, (select id from folders where path = :FOLDER),:FILESIZE,:DATEADDED)";
        case StatementId::deleteFileTagsOfTag:
            return "DELETE FROM file_tags WHERE tag_id = ?";
        case StatementId::deleteFileTag:
            return "DELETE FROM file_tags WHERE file_id = ? AND tag_id = ?";
        // Finds the rows through files, so it must run before deleteSourceFiles; afterwards the
        // subquery is empty and nothing is deleted.
        case StatementId::deleteSourceFileTags:
            return "DELETE FROM file_tags WHERE file_tags.file_id IN (SELECT files.id FROM files WHERE files.source_id = ?)";
        case StatementId::selectFileTagIds:
            return "SELECT tag_id FROM file_tags WHERE file_id=?";
        case StatementId::recountUntaggedUse:
            return "UPDATE tags SET use_count = (SELECT COUNT(*) FROM file_tags WHERE tag_id = 0) WHERE id = 0";
        case StatementId::selectUntaggedUseCount:
            return "SELECT use_count FROM tags WHERE id=0";
        // As with insertFileTag, the folder row must exist first or the folder id is NULL. The
        // file's own id is passed as NULL, so read it back with selectFileId.
        case StatementId::replaceFile:
            return "REPLACE INTO files VALUES (NULL, :HASH, :PATH, :STATUS, :TIMESTAMP, :SOURCEID, :NAME, :LENGTH, :LOOP, (select id from folders where path = :FOLDER), NULL, :FILESIZE, :DATEADDED, :DOWNLOADURL, :PREVIEWURL)";
        case StatementId::countFilesAtPath:
            return "SELECT COUNT(files.id) FROM files WHERE files.path = ? AND files.name = ?";
        // A source without files has no row in the result, so the caller has to take a missing
        // source as 0.
        case StatementId::countFilesPerSource:
            return "SELECT source_id, count(id) FROM files GROUP BY files.source_id";
        case StatementId::deleteSourceFiles:
            return "DELETE FROM files WHERE source_id = ?";
        case StatementId::deleteFile:
            return "DELETE FROM files WHERE id = ?";
        // The bound text is the whole LIKE pattern: unlike selectFoldersUnderPath, the caller adds
        // the % itself.
        case StatementId::selectSourceFilesUnderPath:
            return "SELECT * FROM files WHERE source_id = ? AND path LIKE ?";
        case StatementId::selectSourceFileIdsUnderPathWithStatus:
            return "SELECT id FROM files WHERE source_id = :SOURCEID AND path LIKE :PATH AND status = :STATUS";
        case StatementId::selectSourceFiles:
            return "SELECT * FROM files WHERE source_id = ?";
        case StatementId::selectFileId:
            return "SELECT id FROM files WHERE source_id = :SOURCEID AND name = :NAME AND path = :PATH";
        case StatementId::selectFolderPath:
            return "SELECT path FROM folders WHERE id = :FOLDERID";
        case StatementId::updateFileSelectedTime:
            return "UPDATE files SET selected_time = :TIME WHERE id = :ID";
        case StatementId::updateFileStatus:
            return "UPDATE files SET status = :STATUS WHERE id = :ID";
        case StatementId::updateSourceFilesStatus:
            return "UPDATE files SET status = :STATUS WHERE source_id = :SOURCEID";
        case StatementId::replaceFileInfo:
            return "REPLACE INTO file_info VALUES (?, ?, ?)";
        case StatementId::selectFileInfo:
            return "SELECT * FROM file_info WHERE id=?";
        // Binds tag id, tag hash, then the text to find anywhere in the name. LIKE ignores case
        // for ASCII letters, so "kick" tags "Big_Kick.wav".
        case StatementId::insertFileTagsByNameMatch:
            return "INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, length, loop, tag_hash, folder_id, filesize, date_added) SELECT files.id, ?, files.path, files.name, files.source_id, files.length, files.loop, ?, files.folder_id, files.filesize, files.date_added FROM files WHERE files.name LIKE '%' || ? || '%'";
        // Two result columns are paths, so read them by position: the file's is at index 2, its
        // source's at index 3.
        case StatementId::selectFilesWithSourcePath:
            return "SELECT f.id, f.name, f.path, fs.path FROM files AS f JOIN filesources AS fs ON f.source_id = fs.id";
        case StatementId::insertFileTagForFile:
            return "INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, length, loop, tag_hash, folder_id, filesize, date_added) SELECT files.id, ?, files.path, files.name, files.source_id, files.length, files.loop, ?, files.folder_id, files.filesize, files.date_added FROM files WHERE files.id = ?";
        case StatementId::deleteSampleMeta:
            return "DELETE FROM sample_meta WHERE id = ?";
        // Looks the ids up in files, so it too must run before deleteSourceFiles.
        case StatementId::deleteSourceSampleMeta:
            return "DELETE FROM sample_meta WHERE id IN (SELECT id FROM files WHERE source_id = ?)";
        case StatementId::updateSampleTempo:
            return "UPDATE sample_meta SET tempo = ? WHERE id = ?";
        // The loop value is also held in file_tags and files; updateFileTagsLoop and
        // updateFileLoop bring those copies into line. A file without a sample_meta row is left
        // without one, and no error is raised.
        case StatementId::updateSampleLoop:
            return "UPDATE sample_meta SET loop = ? WHERE id = ?";
        case StatementId::updateSampleKey:
            return "UPDATE sample_meta SET key = :KEY WHERE id = :ID";
        case StatementId::updateSampleFilters:
            return "UPDATE sample_meta SET use_filters = :USEFILTERS, lowpass_cutoff = :LPCUTOFF, lowpass_resonance = :LPRESONANCE, lowpass_slope = :LPSLOPE, highpass_cutoff = :HPCUTOFF, highpass_resonance = :HPRESONANCE, highpass_slope = :HPSLOPE WHERE id = :ID";
        case StatementId::updateSampleFades:
            return "UPDATE sample_meta SET fade_in = :FADEIN, fade_out = :FADEOUT WHERE id = :ID";
        case StatementId::updateSampleGain:
            return "UPDATE sample_meta SET gain = :GAIN WHERE id = :ID";
        case StatementId::updateFileTagsLoop:
            return "UPDATE file_tags SET loop = ? WHERE file_id = ?";
        case StatementId::updateFileLoop:
            return "UPDATE files SET loop = ? WHERE id = ?";
        case StatementId::selectSavedSearches:
            return "SELECT * FROM saved_searches";
        case StatementId::insertSavedSearch:
            return "INSERT INTO saved_searches (name, location_state_xml, search_state_xml) VALUES (:NAME, :LOCATIONXML, :SEARCHXML)";
        case StatementId::updateSavedSearch:
            return "UPDATE saved_searches SET name = :NAME, location_state_xml = :LOCATIONXML, search_state_xml = :SEARCHXML WHERE id = :ID";
        case StatementId::deleteSavedSearch:
            return "DELETE FROM saved_searches WHERE id = :ID";
        // Gives one row per matching file, so a source holding two copies appears twice.
        case StatementId::selectSourceIdsByHash:
            return "SELECT source_id FROM files WHERE hash = :HASH";
        // updateFileTagsAnalysis has to follow with the same loop, length, size and date, or the
        // file's tag rows keep the old values.
        case StatementId::updateFileAnalysis:
            return "UPDATE files SET loop = :LOOP, length = :LENGTH, hash = :HASH, filesize = :FILESIZE, date_added = :DATEADDED WHERE id = :ID";
        case StatementId::updateFileTagsAnalysis:
            return "UPDATE file_tags SET loop = :LOOP , length = :LENGTH, filesize = :FILESIZE, date_added = :DATEADDED WHERE file_id = :ID";
        // Overwrites the whole row, filters, fades and gain included; a parameter left unbound is
        // stored as NULL.
        case StatementId::replaceSampleMeta:
            return "INSERT OR REPLACE INTO sample_meta VALUES (:ID, :BPM, :KEY, :LENGTH, :LOOP, :USEFILTERS, :LPCUTOFF, :LPRESONANCE, :LPSLOPE, :HPCUTOFF, :HPRESONANCE, :HPSLOPE, :FADEIN, :FADEOUT, :GAIN, :PEAKLEVEL)";
        // An analysis writes what it measured and leaves the user's settings
        // alone; a tempo or key already stored (edited, or from a store pack) stays.
        case StatementId::upsertAnalysisSampleMeta:
            // Tempo and key are decided separately. With a measured tempo of 120, a stored 0 or
            // NULL becomes 120 while a stored 98 stays 98. RETURNING hands back the values that
            // ended up in the row, so the caller must step to a result row and use those, not its
            // own measurements.
            return "INSERT INTO sample_meta (id, tempo, key, length, loop, peak_level) VALUES (:ID, :BPM, :KEY, :LENGTH, :LOOP, :PEAKLEVEL) "
                   "ON CONFLICT(id) DO UPDATE SET length = excluded.length, loop = excluded.loop, peak_level = excluded.peak_level, "
                   "tempo = CASE WHEN sample_meta.tempo IS NULL OR sample_meta.tempo = 0 THEN excluded.tempo ELSE sample_meta.tempo END, "
                   "key = CASE WHEN sample_meta.key IS NULL OR sample_meta.key = 0 THEN excluded.key ELSE sample_meta.key END "
                   "RETURNING tempo, key";
        case StatementId::numStatements:
            break;
    }

    // Reached only with numStatements or a value outside the enum: debug builds stop here, others
    // get an empty string.
    jassertfalse;
    return {};
}

} // namespace vexa
