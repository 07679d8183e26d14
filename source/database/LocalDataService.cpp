#include "database/LocalDataService.h"

#include "database/PackContentsItem.h"
#include "database/SavedSearchModel.h"
#include "database/TagExistingJob.h"
#include "state/AudioLibraryItem.h"
#include "state/FavouritesModel.h"
#include "state/SampleFile.h"
#include "state/SourceStatus.h"

namespace vexa
{

LocalDataService::LocalDataService()
    : searchIndex (connection, *mainLog),
      connection (*mainLog),
      models (*libraryState, *tagsModel, *favouritesModel, *savedSearchModel),
      appMeta (connection, *mainLog),
      savedSearches (connection, *mainLog),
      selectionTables (connection, *libraryState, *mainLog),
      favourites (connection, *mainLog),
      sampleSettings (connection, *mainLog),
      folders (connection, *libraryState, *mainLog),
      sources (connection, folders, *mainLog),
      fileTags (connection, *tagsModel, *libraryState, *mainLog),
      libraryFiles (connection, folders, fileTags, *tagsModel, *libraryState, *mainLog),
      analysisResults (connection, *mainLog),
      tags (connection, fileTags, *tagsModel, *mainLog),
      // The dictionary's tree is numbered from an empty model; the tables are
      // loaded into a fresh one afterwards.
      lifecycle (connection, appMeta, *this, *mainLog, [this] { models.resetTagTree(); resetFactoryTags(); models.resetTagTree(); })
{
    connection.setJournal (&searchIndex.getJournal());
}

LocalDataService::~LocalDataService()
{
    searchIndex.stop();
}

//==============================================================================
bool LocalDataService::open (const juce::File& databaseFile, bool migrate)
{
    if (! lifecycle.open (databaseFile, migrate))
        return false;

    searchIndex.start (connection.getPath());
    return true;
}

bool LocalDataService::isOpen() const noexcept                              { return lifecycle.isOpen(); }

void LocalDataService::close()
{
    searchIndex.stop();
    lifecycle.close();
}

void LocalDataService::releaseStatements()                                  { lifecycle.releaseStatements(); }
bool LocalDataService::checkJournalSize (bool checkpointIfLarge)            { return lifecycle.checkJournalSize (checkpointIfLarge); }
juce::File LocalDataService::getDatabasePath() const                        { return connection.getPath(); }
LocalDataService::WriterAccess LocalDataService::getDatabase()              { return connection.access(); }

void LocalDataService::setDbVersion (int version)                           { appMeta.writeDbVersion (version); }
void LocalDataService::prepareSourceRemovalStatements()                     { lifecycle.prepareSourceRemovalStatements(); }
void LocalDataService::prepareStatements()                                  { lifecycle.prepareStatements(); }
void LocalDataService::prepareAnalysisStatements()                          { lifecycle.prepareAnalysisStatements(); }
bool LocalDataService::isFactoryTagResetPending() const noexcept            { return lifecycle.isFactoryTagResetPending(); }
void LocalDataService::clearFactoryTagResetPending() noexcept               { lifecycle.clearFactoryTagResetPending(); }

//==============================================================================
juce::String LocalDataService::getAppMeta (const juce::String& key) const   { return appMeta.get (key); }
void LocalDataService::setAppMeta (const juce::String& key, const juce::String& value) { appMeta.set (key, value); }
int LocalDataService::getDbVersion() const noexcept                         { return appMeta.getDbVersion(); }

void LocalDataService::savepoint (const juce::String& name)                 { connection.savepoint (name); }
void LocalDataService::releaseSavepoint (const juce::String& name)          { connection.releaseSavepoint (name); }
void LocalDataService::rollbackToSavepoint (const juce::String& name)       { connection.rollbackToSavepoint (name); }

//==============================================================================
void LocalDataService::loadSavedSearches()                                  { models.savedSearchesLoaded (savedSearches.load()); }
void LocalDataService::addSavedSearch (const juce::String& name, const juce::String& searchXml, const juce::String& locationXml)
                                                                            { models.savedSearchAdded (savedSearches.add (name, searchXml, locationXml)); }
void LocalDataService::updateSavedSearch (const SavedSearchEntry& entry)    { if (savedSearches.update (entry)) models.savedSearchUpdated (entry); }
void LocalDataService::deleteSavedSearch (int id)                           { if (savedSearches.remove (id)) models.savedSearchDeleted (id); }

bool LocalDataService::removeTempTableId (const juce::String& tableName, int fileId)              { return selectionTables.removeId (tableName, fileId); }
bool LocalDataService::writeTempIdTable (const juce::String& tableName, const std::set<int>& ids) { return selectionTables.writeIds (tableName, ids); }
bool LocalDataService::fillTempTableFromQuery (const juce::String& tableName, const SearchQuery& query)
                                                                            { return selectionTables.fillFromQuery (tableName, query); }
juce::Array<juce::File> LocalDataService::getFilePathsForIds (const std::set<int>& ids) { return selectionTables.getFilePaths (ids, maxSelectedFilePaths); }

//==============================================================================
void LocalDataService::loadFavourites()                                     { models.favouritesLoaded (favourites.loadFavourites()); }
void LocalDataService::setFavourite (bool add, int fileId)                  { favourites.setFavourite (add, fileId); }
void LocalDataService::setFavourites (const std::set<int>& fileIds, bool add) { favourites.setFavourites (fileIds, add); }
void LocalDataService::clearFavourites()                                    { favourites.clearFavourites(); }
void LocalDataService::setFileSelectedTime (int fileId)                     { favourites.setFileSelectedTime (fileId); }
void LocalDataService::setFileInfo (int fileId, const juce::String& property, const juce::String& value)
                                                                            { favourites.setFileInfo (fileId, property, value); }
std::map<juce::String, juce::String> LocalDataService::getFileInfo (int fileId) { return favourites.getFileInfo (fileId); }
std::map<juce::String, std::vector<juce::int64>> LocalDataService::getUserProductMap() { return favourites.getUserProductMap(); }

//==============================================================================
void LocalDataService::setTempo (int fileId, double tempo)                  { sampleSettings.setTempo (fileId, tempo); }
void LocalDataService::setKey (int fileId, int key)                         { sampleSettings.setKey (fileId, key); }
void LocalDataService::setGain (int fileId, double gain)                    { sampleSettings.setGain (fileId, gain); }
void LocalDataService::setFades (int fileId, double fadeIn, double fadeOut) { sampleSettings.setFades (fileId, fadeIn, fadeOut); }
void LocalDataService::setFilters (int fileId, const SampleSettings::Filters& filters) { sampleSettings.setFilters (fileId, filters); }
void LocalDataService::setLoop (int fileId, bool loop)                      { sampleSettings.setLoop (fileId, loop); }
void LocalDataService::writeSampleMeta (int fileId, const SampleSettings& settings) { sampleSettings.writeSampleMeta (fileId, settings); }
int LocalDataService::deleteSampleMeta (int fileId)                         { return sampleSettings.deleteSampleMeta (fileId); }
void LocalDataService::setTempoForFiles (const std::set<int>& fileIds, double tempo) { sampleSettings.setTempoForFiles (fileIds, tempo); }
void LocalDataService::setKeyForFiles (const std::set<int>& fileIds, int key)        { sampleSettings.setKeyForFiles (fileIds, key); }
void LocalDataService::setLoopForFiles (const std::set<int>& fileIds, bool loop)     { sampleSettings.setLoopForFiles (fileIds, loop); }
void LocalDataService::doubleTempoForFiles (const std::set<int>& fileIds)            { sampleSettings.doubleTempoForFiles (fileIds); }
void LocalDataService::halveTempoForFiles (const std::set<int>& fileIds)             { sampleSettings.halveTempoForFiles (fileIds); }

//==============================================================================
bool LocalDataService::addLocalFile (const juce::File& file, const FileSource& source, const std::vector<TagNode::Ptr>& matchedTags)
                                                                            { return models.apply (libraryFiles.addLocalFile (file, source, matchedTags)); }
void LocalDataService::deleteFileById (int fileId)                          { models.apply (libraryFiles.deleteFileById (fileId)); }
void LocalDataService::removeAllTagsFromFile (int fileId)                   { models.apply (fileTags.removeAllTagsFromFile (fileId)); }
int LocalDataService::findFileByAbsolutePath (const juce::String& path)     { return libraryFiles.findFileByAbsolutePath (path); }
int LocalDataService::getFileIdByPath (const juce::File& file)              { return libraryFiles.getFileIdByPath (file); }
juce::String LocalDataService::getItemRelativePath (const SampleFile& item) { return libraryFiles.getItemRelativePath (item); }
int LocalDataService::findSourceIdByHash (juce::uint64 hash)                { return libraryFiles.findSourceIdByHash (hash); }
int LocalDataService::countUndownloadedFiles (int sourceId)                 { return libraryFiles.countUndownloadedFiles (sourceId); }
void LocalDataService::setFileStatus (int fileId, int status)               { libraryFiles.setFileStatus (fileId, status); }
void LocalDataService::setSourceFilesDownloaded (int sourceId)              { libraryFiles.setSourceFilesDownloaded (sourceId); }
void LocalDataService::setSourceFilesRemote (int sourceId)                  { libraryFiles.setSourceFilesRemote (sourceId); }
std::vector<std::pair<int, juce::File>> LocalDataService::getSourceFiles (int sourceId) { return libraryFiles.getSourceFiles (sourceId); }
int LocalDataService::countAllFiles()                                       { return libraryFiles.countAllFiles(); }
std::map<juce::String, int> LocalDataService::getFilesInSourceFolder (int sourceId, const juce::File& folder)
                                                                            { return libraryFiles.getFilesInSourceFolder (sourceId, folder); }
std::vector<int> LocalDataService::getDownloadedFileIdsUnderPath (int sourceId, const juce::File& folder)
                                                                            { return libraryFiles.getDownloadedFileIdsUnderPath (sourceId, folder); }
bool LocalDataService::fileExists (const juce::File& file, const FileSource* source) { return libraryFiles.fileExists (file, source); }

int LocalDataService::addPackItem (const PackContentsItem& item, int sourceId, const juce::String& folderPath)
{
    const auto [fileId, changes] = libraryFiles.addPackItem (item, sourceId, folderPath);
    models.apply (changes);
    return fileId;
}

int LocalDataService::removeFolder (int sourceId, const juce::File& folder)
{
    const auto [count, removal] = libraryFiles.removeFolder (sourceId, folder);
    models.apply (removal);
    return count;
}

//==============================================================================
// Always atomic: the store's savepoint is the transaction when the caller has none.
void LocalDataService::removeSource (int sourceId, bool, bool recountTags)  { sources.removeSource (sourceId, recountTags); }

int LocalDataService::createFileSource (const juce::File& root, const juce::String& name, int fileCount, int taggedCount,
                                        std::int64_t productId, const juce::String& userId)
                                                                            { return sources.createFileSource (root, name, fileCount, taggedCount, productId, userId); }
std::pair<int, int> LocalDataService::createSourceWithRoot (const juce::File& root, const juce::String& name, int fileCount,
                                                            int taggedCount, std::int64_t productId, const juce::String& userId)
                                                                            { return sources.createSourceWithRoot (root, name, fileCount, taggedCount, productId, userId); }
void LocalDataService::getAllFileSources()                                  { models.sourcesLoaded (sources.getAllFileSources()); }
void LocalDataService::setSourceStatus (int sourceId, int status)           { if (sources.setSourceStatus (sourceId, status)) models.sourceStatusStored (sourceId, status); }
void LocalDataService::setSourceName (int sourceId, const juce::String& name) { sources.setSourceName (sourceId, name); }
void LocalDataService::setSourceFileCount (int sourceId, int count)         { sources.setSourceFileCount (sourceId, count); }
void LocalDataService::setSourceTaggedCount (int sourceId, int count)       { sources.setSourceTaggedCount (sourceId, count); }
void LocalDataService::setSourceProductId (int sourceId, std::int64_t productId) { sources.setSourceProductId (sourceId, productId); }
void LocalDataService::clearSourceKeepMissing (const FileSource& source)    { setSourceStatus (source.getId(), source.getStatus() & ~SourceStatus::KeepMissing); }
void LocalDataService::setSourceBasePath (int sourceId, const juce::String& oldBasePath, const juce::String& newBasePath)
                                                                            { sources.setSourceBasePath (sourceId, oldBasePath, newBasePath); }
void LocalDataService::removeSourceRow (int sourceId)                       { sources.removeSourceRow (sourceId); }
void LocalDataService::moveFoldersToSource (int oldSourceId, int newSourceId) { sources.moveFoldersToSource (oldSourceId, newSourceId); }
void LocalDataService::rebaseSourceFilePaths (const juce::String& prefix, int oldSourceId, int newSourceId)
                                                                            { sources.rebaseSourceFilePaths (prefix, oldSourceId, newSourceId); }
void LocalDataService::rebaseSourceFileTagPaths (const juce::String& prefix, int oldSourceId, int newSourceId)
                                                                            { sources.rebaseSourceFileTagPaths (prefix, oldSourceId, newSourceId); }

//==============================================================================
int LocalDataService::addRootFolder (const juce::File& root, int sourceId)  { return folders.addRootFolder (root, sourceId); }
int LocalDataService::addFolder (const juce::File& folder, int sourceId, int parentFolderId, int fileCount)
                                                                            { return folders.addFolder (folder, sourceId, parentFolderId, fileCount); }
int LocalDataService::getOrAddFolder (const juce::File& folder, int sourceId) { return folders.getOrAddFolder (folder, sourceId); }
LocalDataService::FolderMap LocalDataService::addFolders (const FileSource& source, const juce::Array<juce::File>& folderList,
                                                          const std::map<juce::File, int>& fileCounts)
                                                                            { return folders.addFolders (source, folderList, fileCounts); }
void LocalDataService::addUnscannedFolders (const FileSource& source, const juce::Array<juce::File>& folderList)
                                                                            { folders.addUnscannedFolders (source, folderList); }
void LocalDataService::addFolderChildCount (const juce::File& folder, int delta) { folders.addFolderChildCount (folder, delta); }
void LocalDataService::addFolderChildCountById (int folderId, int delta)    { folders.addFolderChildCountById (folderId, delta); }
void LocalDataService::recountFolderFiles (int sourceId)                    { folders.recountFolderFiles (sourceId); }
void LocalDataService::setFolderModified (const juce::File& folder)         { folders.setFolderModified (folder); }
std::vector<FolderRecord> LocalDataService::getSourceFolders (int sourceId) { return folders.getSourceFolders (sourceId); }
std::vector<FolderRecord> LocalDataService::getChildFolders (int folderId)  { return folders.getChildFolders (folderId); }
std::vector<FolderRecord> LocalDataService::getFolderParents (const juce::File& folder) { return folders.getFolderParents (folder); }
std::vector<int> LocalDataService::getChildFolderIds (int folderId)         { return folders.getChildFolderIds (folderId); }
bool LocalDataService::hasChildFolders (int folderId)                       { return folders.hasChildFolders (folderId); }
std::vector<int> LocalDataService::getFolderIdsUnderPath (const juce::File& path) { return folders.getFolderIdsUnderPath (path); }
bool LocalDataService::folderExists (const juce::File& path)                { return folders.folderExists (path); }
std::optional<juce::File> LocalDataService::getFolderPath (int folderId)    { return folders.getFolderPath (folderId); }
void LocalDataService::moveFile (const juce::File& newFile, const juce::File& oldFile)       { folders.moveFile (newFile, oldFile); }
void LocalDataService::moveFolder (const juce::File& newFolder, const juce::File& oldFolder) { folders.moveFolder (newFolder, oldFolder); }
void LocalDataService::renameFile (const juce::File& newFile, const juce::File& oldFile)     { folders.renameFile (newFile, oldFile); }

//==============================================================================
bool LocalDataService::writeAnalysisResult (AnalysisResult& result)         { return analysisResults.writeAnalysisResult (result); }
void LocalDataService::storeAnalysisResult (AnalysisResult& result)         { analysisResults.storeAnalysisResult (result); }
bool LocalDataService::hasFilesMissingMetadata()                            { return analysisResults.hasFilesMissingMetadata(); }

//==============================================================================
int LocalDataService::getAndCreateTags()                                    { return models.tagsLoaded (tags.readLiveTags()); }
void LocalDataService::saveTag (const TagNode& tag)                         { tags.saveTag (tag); }
void LocalDataService::loadTagNames()                                       { models.tagNamesLoaded (tags.readTagNames()); }
void LocalDataService::loadTagExcludes()                                    { models.tagExcludesLoaded (tags.readTagExcludes()); }
void LocalDataService::loadFileTagMap()                                     { models.apply (fileTags.loadFileTagMap()); }
void LocalDataService::addTagCounts (const std::map<int, int>& countsByTagId) { models.apply (fileTags.addTagCounts (countsByTagId)); }
void LocalDataService::recountTagUsage()                                    { fileTags.recountTagUsage(); }
void LocalDataService::refreshTagCounts (const std::vector<int>& sourceIds, bool userLoggedIn)
                                                                            { models.tagCountsRead (fileTags.readTagCounts (sourceIds, userLoggedIn)); }
void LocalDataService::addTagToFile (const AudioLibraryItem& item, const TagNode::Ptr& tag) { models.apply (fileTags.addTagToFile (item, tag)); }
void LocalDataService::insertFileTagRow (const AudioLibraryItem& item, const TagNode& tag)  { fileTags.insertFileTagRow (item, tag); }
bool LocalDataService::removeTagFromFile (int fileId, int tagId)            { return models.apply (fileTags.removeTagFromFile (fileId, tagId)) && models.isTagInUse (tagId); }
bool LocalDataService::retagFile (const juce::File& file, const FileSource& source, const std::vector<TagNode::Ptr>& tagList, int fileId)
                                                                            { return fileTags.retagFile (file, source, tagList, fileId); }
void LocalDataService::deleteTag (int tagId)                                { models.apply (tags.deleteTag (tagId)); }
std::vector<int> LocalDataService::getFilesOnlyTaggedWith (int tagId)       { return fileTags.getFilesOnlyTaggedWith (tagId); }
void LocalDataService::addUntaggedRow (int fileId)                          { models.apply (fileTags.addUntaggedRow (fileId)); }
void LocalDataService::deleteTagName (const juce::String& name)             { tags.deleteTagName (name); }
void LocalDataService::setTagParents (const std::vector<TagNode::Ptr>& tagList, int parentId) { tags.setTagParents (tagList, parentId); }
std::vector<int> LocalDataService::getUserTagIds()                          { return tags.getUserTagIds(); }
void LocalDataService::eraseDeletedUserTags()                               { tags.eraseDeletedUserTags(); }
void LocalDataService::resetFactoryTags()                                   { models.apply (tags.resetFactoryTags (models.loadTagTree())); }

int LocalDataService::addTagToFiles (const std::set<int>& fileIds, int tagId)
{
    const auto [count, changes] = fileTags.addTagToFiles (fileIds, tagId);
    models.apply (changes);
    return count;
}

int LocalDataService::removeTagFromFiles (const std::set<int>& fileIds, const TagNode::Ptr& tag)
{
    const auto changes = fileTags.removeTagFromFiles (fileIds, tag);
    models.apply (changes);

    // Every row of the tag that went (deleted or turned Untagged) lowered its count once.
    int removed = 0;

    for (const auto& step : changes.getSteps())
        if (step.kind == TagChanges::Kind::addCount && tag != nullptr && step.tagId == tag->getId())
            removed -= step.value;

    return removed;
}

void LocalDataService::restoreDeletedUserTags()
{
    if (const auto deleted = tags.restoreDeletedUserTags())
        models.deletedTagsRestored (*deleted);
}

void LocalDataService::loadTags()
{
    if (models.isTagTreeLoaded())
        return;

    if (getAndCreateTags() > 0)
    {
        log ("LocalDataService:: Get tag names from DB");
        loadTagNames();
        loadTagExcludes();
    }
    else
    {
        log ("LocalDataService:: No tags in database, loading from file");
        const auto dictionary = models.loadTagTree();
        log ("LocalDataService:: Saving tags to database");
        tags.saveDictionary (dictionary);
    }

    models.registerKeywords();
}

TagNode::Ptr LocalDataService::createUserTag (const juce::String& name, TagNode::TagType type, bool applyToExisting,
                                              ThreadWithModal::Overlay* modals, const ThreadWithModal::Runner& runner)
{
    log ("LocalDataService:: Creating user tag " + name);

    if (! tags.canCreateUserTag (name))
        return {};

    std::vector<int> matches;
    // The box the job showed in, while its editor is still open.
    ThreadWithModal::Overlay* finishedBox = nullptr;

    if (applyToExisting)
    {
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

    auto tag = models.createUserTag (name, type);
    const auto stored = tags.storeUserTag (*tag, applyToExisting, matches);

    if (! stored.has_value())
    {
        models.removeTag (tag);
        return {};
    }

    const auto& [count, changes] = *stored;
    models.apply (changes);

    if (finishedBox != nullptr)
        finishedBox->show (TRANS ("Finished applying new tag"),
                      TRANS ("Tag applied to {COUNT} files.").replace ("{COUNT}", juce::String (count)),
                      ThreadWithModal::okButtonFlag, true, {}, {}, ThreadWithModal::overlayWidth, ThreadWithModal::overlayMinHeight);

    return tag;
}

//==============================================================================
void LocalDataService::log (const juce::String& text) const
{
    mainLog->log (text);
}

} // namespace vexa
