#pragma once

#include "database/AnalysisResultStore.h"
#include "database/AppMetaStore.h"
#include "database/FavouritesStore.h"
#include "database/FileTagStore.h"
#include "state/FolderRecord.h"
#include "state/LibraryQueries.h"
#include "database/FolderStore.h"
#include "database/LibraryFileStore.h"
#include "database/ModelUpdater.h"
#include "database/SampleSettings.h"
#include "database/SampleSettingsStore.h"
#include "database/SavedSearchEntry.h"
#include "database/SavedSearchStore.h"
#include "database/SelectionTableStore.h"
#include "database/SourceStore.h"
#include "database/StatementId.h"
#include "database/TagStore.h"
#include "database/SearchIndex.h"
#include "database/WriterConnection.h"
#include "database/WriterLifecycle.h"
#include "state/TagsModel.h"
#include "platform/MainLog.h"
#include "platform/ThreadWithModal.h"
#include "state/AnalysisResult.h"
#include "state/FileSource.h"
#include "state/LibraryState.h"
#include "state/TagNode.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace vexa
{

class AudioLibraryItem;
class FavouritesModel;
class SampleFile;
class SavedSearchModel;
struct PackContentsItem;
struct SearchQuery;

// Process-wide writer of the sample database. Hold it through
// juce::SharedResourcePointer<LocalDataService>. Any thread: every use of the
// connection and of its statements runs under one re-entrant writer lock.
//
// A facade: each operation forwards to the store of its concern (app meta,
// saved searches, selection tables, favourites and file info, sample
// settings, library files, sources, folders and moves, analysis results,
// tags), which runs its SQL and returns what it changed; the model updater
// then applies that to the in-memory models. The process-wide models and log
// are acquired here, once, and handed to the stores and the updater.
class LocalDataService : public LibraryQueries
{
public:
    LocalDataService();
    ~LocalDataService() override;

    //==============================================================================
    // Lifecycle

    // Opens (or creates) the database and readies every statement; with migrate
    // set, brings an older file up to the current schema first. Returns false,
    // after logging why, when the file can't be used: it is then left as it was.
    bool open (const juce::File& databaseFile, bool migrate);

    // True once an open has succeeded; later plug-in instances poll it.
    bool isOpen() const noexcept;

    // Finalizes every statement and closes the connection; the next open starts
    // afresh (used before the data folder is deleted).
    void close();

    // Finalizes every prepared statement; the connection stays open and the next
    // open prepares them again.
    void releaseStatements();

    // True when the write-ahead log is above its limit; with checkpointIfLarge
    // it is checkpointed to empty on a second connection and the statements are
    // prepared again.
    bool checkJournalSize (bool checkpointIfLarge);

    // The file the writer connection is open on (empty before the first open).
    juce::File getDatabasePath() const;

    // The in-memory search index every instance's search shares; loaded after
    // each open and kept in step with this writer's changes.
    SearchIndex& getSearchIndex() noexcept { return searchIndex; }

    static constexpr int schemaVersion = WriterLifecycle::schemaVersion;
    static constexpr int busyTimeoutMs = WriterConnection::busyTimeoutMs;
    static constexpr juce::int64 walSizeLimitBytes = WriterLifecycle::walSizeLimitBytes;

    //==============================================================================
    // Serialised access to the writer connection, for the few outside users
    // that run their own SQL on it (the key scan, the download queue):
    //     auto writer = getDatabase();
    //     auto& st = writer.statement (StatementId::replaceFavourite);
    // or withWriter ([&] (WriterAccess& writer) { ... }). The access holds the
    // writer lock for its life; see WriterConnection::Access for its rules.
    using WriterAccess = WriterConnection::Access;

    WriterAccess getDatabase();

    template <typename Function>
    decltype (auto) withWriter (Function&& function)
    {
        auto writer = getDatabase();
        return function (writer);
    }

    //==============================================================================
    // App meta. getAppMeta reads the in-memory copy (empty when absent);
    // setAppMeta writes the table and then the copy.
    juce::String getAppMeta (const juce::String& key) const;
    void setAppMeta (const juce::String& key, const juce::String& value);

    // The schema version read from the file (0 before the first open).
    int getDbVersion() const noexcept;

    //==============================================================================
    // Savepoints around multi-step writes; errors reach the caller. Names are
    // written as quoted identifiers.
    void savepoint (const juce::String& name);
    void releaseSavepoint (const juce::String& name);
    void rollbackToSavepoint (const juce::String& name);

    //==============================================================================
    // Saved searches. The table is written first and the process-wide
    // SavedSearchModel only after the statement succeeded.
    void loadSavedSearches();
    void addSavedSearch (const juce::String& name, const juce::String& searchXml, const juce::String& locationXml);
    void updateSavedSearch (const SavedSearchEntry& entry);
    void deleteSavedSearch (int id);

    //==============================================================================
    // The id tables of large multi-selections: ordinary tables named "temp_"
    // and 32 hex digits, so every search connection sees them. Each write is
    // all or nothing; false (and a log line) when it failed.
    bool removeTempTableId (const juce::String& tableName, int fileId);
    bool writeTempIdTable (const juce::String& tableName, const std::set<int>& ids);
    bool fillTempTableFromQuery (const juce::String& tableName, const SearchQuery& query);

    // The full paths of up to maxSelectedFilePaths of the files, by file name.
    // Errors reach the caller.
    juce::Array<juce::File> getFilePathsForIds (const std::set<int>& ids) override;
    static constexpr int maxSelectedFilePaths = 128;

    //==============================================================================
    // Schema steps, also used by the migrations. setDbVersion's errors reach the
    // caller.
    void setDbVersion (int version);
    void prepareSourceRemovalStatements();
    void prepareStatements();
    void prepareAnalysisStatements();

    // True when the migrations asked for the factory tags to be reset; the tag
    // storage clears it once it has done so.
    bool isFactoryTagResetPending() const noexcept;
    void clearFactoryTagResetPending() noexcept;

    //==============================================================================
    // Library items: favourites, recent files, file properties, user products,
    // per-sample settings, and the library files with their tag rows.
    //
    // Paths are matched exactly (case-sensitive, no patterns). The loop flag
    // is kept equal in sample_meta, files and file_tags by every write here.

    // Favourites. The writes leave FavouritesModel to the caller;
    // loadFavourites refills it from the table.
    void loadFavourites();
    void setFavourite (bool add, int fileId);
    void setFavourites (const std::set<int>& fileIds, bool add);
    void clearFavourites();

    // Recent files and the per-file properties of the sample view.
    void setFileSelectedTime (int fileId);
    void setFileInfo (int fileId, const juce::String& property, const juce::String& value);
    std::map<juce::String, juce::String> getFileInfo (int fileId);

    // Account user id to the store products recorded for it, in row order.
    std::map<juce::String, std::vector<juce::int64>> getUserProductMap();

    // Per-sample settings. Files without a sample_meta row are left alone;
    // only writeSampleMeta makes one, replacing the whole row with the record.
    void setTempo (int fileId, double tempo);
    void setKey (int fileId, int key);
    void setGain (int fileId, double gain);
    void setFades (int fileId, double fadeIn, double fadeOut);
    void setFilters (int fileId, const SampleSettings::Filters& filters);
    void setLoop (int fileId, bool loop);
    void writeSampleMeta (int fileId, const SampleSettings& settings);
    // Errors reach the caller; returns the number of rows deleted.
    int deleteSampleMeta (int fileId);

    void setTempoForFiles (const std::set<int>& fileIds, double tempo);
    void setKeyForFiles (const std::set<int>& fileIds, int key);
    void setLoopForFiles (const std::set<int>& fileIds, bool loop);
    void doubleTempoForFiles (const std::set<int>& fileIds);
    void halveTempoForFiles (const std::set<int>& fileIds);

    // Library files. addLocalFile is true only when the file and its tag rows
    // were written (all or nothing); a file with no real tag (none, or store
    // tags only) also gets the Untagged row.
    bool addLocalFile (const juce::File& file, const FileSource& source, const std::vector<std::shared_ptr<TagNode>>& matchedTags);
    // A store pack's sample, with the folder that will hold it once downloaded.
    // Returns the new file id; throws std::runtime_error when nothing was added.
    int addPackItem (const PackContentsItem& item, int sourceId, const juce::String& folderPath);
    // Deletes the file's row with its tag rows (counts follow), settings and
    // favourite; its file properties stay.
    void deleteFileById (int fileId);
    // Errors reading the file's tags reach the caller.
    void removeAllTagsFromFile (int fileId);

    // The id of the source that holds a file with this absolute path, 0 when
    // none does.
    int findFileByAbsolutePath (const juce::String& path);
    // Throws std::runtime_error when the file has no row; database errors reach the caller.
    int getFileIdByPath (const juce::File& file);
    // The item's folder relative to its source's root ("." for the root itself);
    // empty, after a log line, when its source is not registered.
    juce::String getItemRelativePath (const SampleFile& item);

    int findSourceIdByHash (juce::uint64 hash);
    int countUndownloadedFiles (int sourceId);
    void setFileStatus (int fileId, int status);
    void setSourceFilesDownloaded (int sourceId);
    void setSourceFilesRemote (int sourceId);

    //==============================================================================
    // Library sources and folders

    // Deletes a source with its files, tag rows, analysis rows and folders, then
    // the favourites whose file is gone; recountTags recounts every tag's use.
    // Atomic either way: with useTransaction clear it runs inside a savepoint of
    // the caller's transaction. Logs and returns on error.
    void removeSource (int sourceId, bool useTransaction, bool recountTags);

    //==============================================================================
    // Library storage: sources, folders, moves and renames
    //
    // Paths are stored as the platform spells them and matched exactly, case
    // included: a folder's tree is the folder plus the paths that continue it
    // with a separator. No pattern is ever built from a path, so "_" and "%"
    // in folder names are plain characters.

    using FolderMap = FolderStore::FolderMap;

    // Stores a source for the root and returns its id. A root that is already
    // stored keeps its row and id (its files and folders stay linked); the row
    // takes the new values. Errors reach the caller.
    int createFileSource (const juce::File& root, const juce::String& name, int fileCount, int taggedCount,
                          std::int64_t productId, const juce::String& userId);
    // createFileSource, then the root folder row: returns (source id, root folder id).
    std::pair<int, int> createSourceWithRoot (const juce::File& root, const juce::String& name, int fileCount = 0,
                                              int taggedCount = 0, std::int64_t productId = 0,
                                              const juce::String& userId = {});
    // Registers every stored source in LibraryState, in id order. A source
    // whose root folder row is missing gets it back.
    void getAllFileSources();

    void setSourceStatus (int sourceId, int status);
    void setSourceName (int sourceId, const juce::String& name);
    void setSourceFileCount (int sourceId, int count);
    void setSourceTaggedCount (int sourceId, int count); // errors reach the caller
    void setSourceProductId (int sourceId, std::int64_t productId);
    void clearSourceKeepMissing (const FileSource& source);
    // Re-points a source and the folders below its old base, in one transaction.
    void setSourceBasePath (int sourceId, const juce::String& oldBasePath, const juce::String& newBasePath);
    void removeSourceRow (int sourceId);

    // Library replacement: move an old source's folders, files and tag rows
    // under a new source. The prefix is the old root relative to the new one,
    // followed by a separator.
    void moveFoldersToSource (int oldSourceId, int newSourceId);
    void rebaseSourceFilePaths (const juce::String& prefix, int oldSourceId, int newSourceId);
    void rebaseSourceFileTagPaths (const juce::String& prefix, int oldSourceId, int newSourceId);

    // (file id, absolute file) of every file of a registered source.
    std::vector<std::pair<int, juce::File>> getSourceFiles (int sourceId); // errors reach the caller
    int countAllFiles();                                                     // errors reach the caller
    // File name -> id of the files directly in the folder.
    std::map<juce::String, int> getFilesInSourceFolder (int sourceId, const juce::File& folder);
    // Downloaded files in the folder or below it.
    std::vector<int> getDownloadedFileIdsUnderPath (int sourceId, const juce::File& folder);
    // Without a source, the first source that holds the file. Errors reach the caller.
    bool fileExists (const juce::File& file, const FileSource* source = nullptr);

    // Folder rows. A path that is already stored keeps its row and id.
    int addRootFolder (const juce::File& root, int sourceId);
    int addFolder (const juce::File& folder, int sourceId, int parentFolderId, int fileCount);
    // The folder's id, adding it and its missing ancestors first.
    int getOrAddFolder (const juce::File& folder, int sourceId);
    // Rows for a scanned source's folders (each listed before its contents).
    FolderMap addFolders (const FileSource& source, const juce::Array<juce::File>& folders,
                          const std::map<juce::File, int>& fileCounts);
    // Rows for folders that appeared later and have none yet.
    void addUnscannedFolders (const FileSource& source, const juce::Array<juce::File>& folders);
    void addFolderChildCount (const juce::File& folder, int delta);
    void addFolderChildCountById (int folderId, int delta);
    void recountFolderFiles (int sourceId);
    void setFolderModified (const juce::File& folder);
    // Removes the folder's row and the files directly in it, all or nothing;
    // returns how many files went. Sub-folder rows stay.
    int removeFolder (int sourceId, const juce::File& folder);

    std::vector<FolderRecord> getSourceFolders (int sourceId);                // errors reach the caller
    std::vector<FolderRecord> getChildFolders (int folderId) override;        // errors reach the caller
    std::vector<FolderRecord> getFolderParents (const juce::File& folder) override; // root first; errors reach the caller
    std::vector<int> getChildFolderIds (int folderId) override;
    bool hasChildFolders (int folderId);                                      // errors reach the caller
    // The folder at the path first, then the folders below it.
    std::vector<int> getFolderIdsUnderPath (const juce::File& path);
    bool folderExists (const juce::File& path);
    std::optional<juce::File> getFolderPath (int folderId);

    // A file or folder moved or renamed on disk: its rows follow and keep
    // their ids. Each runs in one transaction; errors, and a folder without a
    // row, reach the caller with nothing changed.
    void moveFile (const juce::File& newFile, const juce::File& oldFile);
    void moveFolder (const juce::File& newFolder, const juce::File& oldFolder);
    void renameFile (const juce::File& newFile, const juce::File& oldFile);

    static constexpr const char* unknownFolderError = FolderStore::unknownFolderError;

    //==============================================================================
    // Analysis results storage

    // Writes one analysis result in its own transaction: the file's row, its
    // tag rows and the analysis columns of its sample_meta row (made with the
    // setting defaults when missing; the user's gain, fades and filters, and a
    // tempo or key already stored, stay). The record's tempo and key become
    // the stored ones. True when the result counts as written; false when it
    // should be tried again.
    bool writeAnalysisResult (AnalysisResult& result);

    // The writes of writeAnalysisResult without a transaction; errors reach the caller.
    void storeAnalysisResult (AnalysisResult& result);

    // True when some file still lacks its size or date added.
    bool hasFilesMissingMetadata();

    //==============================================================================
    // Tags: the tag tables and the files' tag rows, kept in step with TagsModel.
    // Each operation catches and logs its own database errors unless noted.

    // Start-up: loads the tree from the tables, or on the first run fills the
    // tables from the tag dictionary (errors of that first fill reach the caller).
    void loadTags();
    int getAndCreateTags();
    void saveTag (const TagNode& tag);
    void loadTagNames();
    void loadTagExcludes();
    void loadFileTagMap();   // errors reach the caller

    void addTagCounts (const std::map<int, int>& countsByTagId);
    void recountTagUsage();
    void refreshTagCounts (const std::vector<int>& sourceIds, bool userLoggedIn);

    // One tag of one sample: its row and count, in one transaction. A tag the
    // file has already is refused by the table and logged.
    void addTagToFile (const AudioLibraryItem& item, const TagNode::Ptr& tag);
    void insertFileTagRow (const AudioLibraryItem& item, const TagNode& tag);   // errors reach the caller
    // Returns the tag's in-use flag after the change; false on failure.
    bool removeTagFromFile (int fileId, int tagId);
    // Writes newly matched tags of an existing file in one transaction; counts
    // are left to the caller's recount. False when it failed.
    bool retagFile (const juce::File& file, const FileSource& source, const std::vector<TagNode::Ptr>& tags, int fileId);
    // Bulk changes over a selection; both are atomic and their errors reach the
    // caller. Each returns the number of files that gained or lost the tag.
    int addTagToFiles (const std::set<int>& fileIds, int tagId);
    int removeTagFromFiles (const std::set<int>& fileIds, const TagNode::Ptr& tag);

    // Creates a user tag and, when asked, applies it to the matching files of
    // the library behind a cancellable job, run by runner when given (which
    // may track it), else here. Empty when cancelled or failed. Message thread
    // when applying (the job keeps the message loop running).
    TagNode::Ptr createUserTag (const juce::String& name, TagNode::TagType type, bool applyToExisting,
                                ThreadWithModal::Overlay* modals, const ThreadWithModal::Runner& runner = {});
    void deleteTag (int tagId);
    std::vector<int> getFilesOnlyTaggedWith (int tagId);
    void addUntaggedRow (int fileId);
    void deleteTagName (const juce::String& name);
    void setTagParents (const std::vector<TagNode::Ptr>& tags, int parentId);
    std::vector<int> getUserTagIds();
    void eraseDeletedUserTags();
    void restoreDeletedUserTags();
    void resetFactoryTags();

    static constexpr const char* untaggedTagName = TagNode::untaggedName;
    static constexpr int shiftedFileTagIdOffset = TagStore::shiftedFileTagIdOffset;

private:
    void log (const juce::String& text) const;

    // The process-wide objects this writer serves; released last.
    juce::SharedResourcePointer<MainLog> mainLog;
    juce::SharedResourcePointer<LibraryState> libraryState;
    juce::SharedResourcePointer<TagsModel> tagsModel;
    juce::SharedResourcePointer<FavouritesModel> favouritesModel;
    juce::SharedResourcePointer<SavedSearchModel> savedSearchModel;

    // Before the connection, whose hooks feed its journal until it closes.
    SearchIndex searchIndex;
    WriterConnection connection;
    ModelUpdater models;
    AppMetaStore appMeta;
    SavedSearchStore savedSearches;
    SelectionTableStore selectionTables;
    FavouritesStore favourites;
    SampleSettingsStore sampleSettings;
    FolderStore folders;
    SourceStore sources;
    FileTagStore fileTags;
    LibraryFileStore libraryFiles;
    AnalysisResultStore analysisResults;
    TagStore tags;
    WriterLifecycle lifecycle;

    JUCE_DECLARE_NON_COPYABLE (LocalDataService)
};

} // namespace vexa
