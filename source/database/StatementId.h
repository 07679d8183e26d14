/*
 * Names the SQL statements the writer keeps prepared and gives access to their text. The
 * enumerators count up from 0 without gaps, so an id can serve as an index and numStatementIds as
 * the size of a table of statements. A new statement needs an enumerator before numStatements and
 * a case in getStatementSql.
 */
#pragma once

#include "state/TagNode.h"

#include <juce_core/juce_core.h>

namespace vexa
{

// The writer's prepared statements, in the order they are prepared. Use them
// through LocalDataService::WriterAccess::statement, which hands each one back
// reset and with its bindings cleared.
enum class StatementId
{
    replaceAppMeta,
    selectAppMeta,
    replaceFileSource,
    updateSourceStatus,
    selectSourcesWithRootFolder,
    deleteSource,
    updateSourceFileCount,
    updateSourceName,
    updateSourceTaggedCount,
    updateSourceProductId,
    countSourceFilesNotInStatus,
    replaceUserProduct,
    selectUserProducts,
    // updateSourceFilesStatus has the same SQL, so a change to one has to be made in the other.
    updateFilesStatusOfSource,
    selectLiveTags,
    replaceTag,
    markTagDeleted,
    addTagUseCount,
    updateTagParent,
    recountAllTagUse,
    selectFilesWithOnlyTag,
    restoreUserTags,
    selectUserTagIds,
    selectDeletedUserTags,
    deleteFactoryTags,
    deleteFactoryTagNames,
    deleteFactoryTagExcludes,
    relinkFileTagsByHash,
    purgeDeletedUserTags,
    purgeDeletedUserTagNames,
    replaceFavourite,
    deleteFavourite,
    selectFavourites,
    deleteAllFavourites,
    deleteOrphanFavourites,
    replaceFolder,
    selectSourceFolders,
    selectChildFolders,
    selectFolderParents,
    deleteSourceFolders,
    deleteFolderByPath,
    updateFolderLastModified,
    updateSourcePath,
    updateFolderPath,
    addFolderChildCountById,
    addFolderChildCountByPath,
    selectDescendantFolderIds,
    selectFoldersUnderPath,
    selectChildFoldersWithChildren,
    countChildFolders,
    moveFoldersToSource,
    // This and rebaseSourceFilePaths belong together: run for one table only, the paths and source
    // ids in file_tags and files would no longer agree.
    rebaseSourceFileTagPaths,
    rebaseSourceFilePaths,
    selectFolderByPath,
    countFilesAtPathInSource,
    replaceTagName,
    selectLiveTagNames,
    markTagNamesDeleted,
    deleteTagNameByName,
    replaceTagExclude,
    selectLiveTagExcludes,
    markTagExcludesDeleted,
    insertFileTag,
    deleteFileTagsOfTag,
    deleteFileTag,
    deleteSourceFileTags,
    selectFileTagIds,
    recountUntaggedUse,
    selectUntaggedUseCount,
    replaceFile,
    countFilesAtPath,
    countFilesPerSource,
    deleteSourceFiles,
    deleteFile,
    selectSourceFilesUnderPath,
    selectSourceFileIdsUnderPathWithStatus,
    selectSourceFiles,
    selectFileId,
    selectFolderPath,
    updateFileSelectedTime,
    updateFileStatus,
    updateSourceFilesStatus,
    replaceFileInfo,
    selectFileInfo,
    insertFileTagsByNameMatch,
    selectFilesWithSourcePath,
    insertFileTagForFile,
    deleteSampleMeta,
    deleteSourceSampleMeta,
    updateSampleTempo,
    updateSampleLoop,
    updateSampleKey,
    updateSampleFilters,
    updateSampleFades,
    updateSampleGain,
    updateFileTagsLoop,
    updateFileLoop,
    selectSavedSearches,
    insertSavedSearch,
    updateSavedSearch,
    deleteSavedSearch,
    selectSourceIdsByHash,
    updateFileAnalysis,
    updateFileTagsAnalysis,
    // Stores every setting of a sample, while upsertAnalysisSampleMeta writes only what an
    // analysis measures and keeps a tempo or key already there.
    replaceSampleMeta,
    upsertAnalysisSampleMeta,

    // Not a statement but the count of those above, so it has to stay last.
    numStatements
};

// Holds only while no enumerator is given an explicit value.
static constexpr int numStatementIds = (int) StatementId::numStatements;

// Tag ids below this are factory tags, from it on user tags.
static constexpr int firstUserTagId = TagNode::firstUserTagId;

// The SQL text of a statement.
juce::String getStatementSql (StatementId id);

} // namespace vexa
