/*
 * Builds the writer side of the sample database, wires its stores to one shared connection and
 * log, and ties the in-memory search index to the connection's life. Opening readies the database
 * before the index starts on it. Closing settles and stops the index while the connection is still
 * up, then closes the connection. The folder and path questions pass straight to the stores that
 * can answer them.
 */
#include "database/LocalDataService.h"

#include "database/SavedSearchModel.h"
#include "state/FavouritesModel.h"

namespace vexa
{

LocalDataService::LocalDataService()
    : searchIndex (connection, *mainLog),
      connection (*mainLog),
      models (*libraryState, *tagsModel, *favouritesModel, *savedSearchModel),
      appMetaStore (connection, *mainLog),
      savedSearchStore (connection, models, *mainLog),
      selectionTableStore (connection, *libraryState, *mainLog),
      favouritesStore (connection, models, *mainLog),
      sampleSettingsStore (connection, *mainLog),
      folderStore (connection, *libraryState, *mainLog),
      sourceStore (connection, folderStore, models, *mainLog),
      fileTagStore (connection, models, *tagsModel, *libraryState, *mainLog),
      libraryFileStore (connection, folderStore, fileTagStore, models, *tagsModel, *libraryState, *mainLog),
      analysisResultStore (connection, *mainLog),
      tagStore (connection, fileTagStore, models, *tagsModel, *mainLog),
      // The dictionary's tree is numbered from an empty model; the tables are
      // loaded into a fresh one afterwards.
      lifecycleSteps (connection, appMetaStore, sourceStore, *mainLog,
                      [this]
                      { models.resetTagTree(); tagStore.resetFactoryTags(); models.resetTagTree(); })
{
    // Attached in the body because the index is constructed before the connection, so only here do
    // both exist.
    connection.setJournal (&searchIndex.getJournal());
}

LocalDataService::~LocalDataService()
{
    // The last instance leaving closes the writer here, keeping the index.
    close();
}

bool LocalDataService::open (const juce::File& databaseFile, bool migrate)
{
    searchIndex.noteOpening (databaseFile);

    if (! lifecycleSteps.open (databaseFile, migrate))
        return false;

    searchIndex.start (connection.getPath());
    return true;
}

void LocalDataService::close()
{
    // The path is read first because it is needed on both sides of the close. When nothing is
    // open, the index is neither settled nor kept, only stopped.
    const auto file = connection.getPath();
    const bool keepIndex = isOpen() && searchIndex.settleBeforeClosing (file);
    searchIndex.stop();
    lifecycleSteps.close();

    if (keepIndex)
        searchIndex.keepAfterClosing (file);
}

//==============================================================================
// The state layer's questions.
std::vector<FolderRecord> LocalDataService::getChildFolders (int folderId)
{
    return folderStore.getChildFolders (folderId);
}
std::vector<FolderRecord> LocalDataService::getFolderParents (const juce::File& folder)
{
    return folderStore.getFolderParents (folder);
}
std::vector<int> LocalDataService::getChildFolderIds (int folderId)
{
    return folderStore.getChildFolderIds (folderId);
}

juce::Array<juce::File> LocalDataService::getFilePathsForIds (const FileIdSet& ids)
{
    return selectionTableStore.getFilePaths (ids, maxSelectedFilePaths);
}

} // namespace vexa
