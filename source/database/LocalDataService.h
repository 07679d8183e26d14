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
// It owns the connection and hands out its stores, one per concern (app meta,
// saved searches, selection tables, favourites and file info, sample settings,
// library files, sources, folders and moves, file tags, tags, analysis
// results), as a model hands out its parts:
//     data.files().deleteFileById (id);
//     data.tags().deleteTag (tagId);
// Each store takes the writer lock around its own SQL and, once a write
// succeeded, applies what it changed to the in-memory models through the one
// model updater. The process-wide models and log are acquired here, once, and
// handed to the stores and the updater.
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
    // While open on one file it refuses another (close first).
    bool open (const juce::File& databaseFile, bool migrate);

    // True once an open has succeeded; later plug-in instances poll it.
    bool isOpen() const noexcept { return lifecycleSteps.isOpen(); }

    // Finalizes every statement and closes the connection; the next open starts
    // afresh (used before the data folder is deleted).
    void close();

    // The file the writer connection is open on (empty before the first open).
    juce::File getDatabasePath() const { return connection.getPath(); }

    // Statement preparation, the journal size check and the schema steps the
    // migrations use.
    WriterLifecycle& lifecycle() noexcept { return lifecycleSteps; }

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
    // Savepoints around multi-step writes go through writer() (errors reach
    // the caller; names are written as quoted identifiers).
    using WriterAccess = WriterConnection::Access;

    WriterAccess getDatabase() { return connection.access(); }
    WriterConnection& writer() noexcept { return connection; }

    template <typename Function>
    decltype (auto) withWriter (Function&& function)
    {
        auto access = getDatabase();
        return function (access);
    }

    //==============================================================================
    // The stores. Paths are stored as the platform spells them and matched
    // exactly, case included; no pattern is ever built from a path. The loop
    // flag is kept equal in sample_meta, files and file_tags by every write.
    AppMetaStore& appMeta() noexcept { return appMetaStore; }
    SavedSearchStore& savedSearches() noexcept { return savedSearchStore; }
    SelectionTableStore& selectionTables() noexcept { return selectionTableStore; }
    FavouritesStore& favourites() noexcept { return favouritesStore; }
    SampleSettingsStore& sampleSettings() noexcept { return sampleSettingsStore; }
    LibraryFileStore& files() noexcept { return libraryFileStore; }
    SourceStore& sources() noexcept { return sourceStore; }
    FolderStore& folders() noexcept { return folderStore; }
    FileTagStore& fileTags() noexcept { return fileTagStore; }
    TagStore& tags() noexcept { return tagStore; }
    AnalysisResultStore& analysisResults() noexcept { return analysisResultStore; }

    // What the state layer asks of the library (the folder tree and the paths
    // of selected files).
    LibraryQueries& queries() noexcept { return *this; }

    // The most paths getFilePathsForIds returns.
    static constexpr int maxSelectedFilePaths = 128;

private:
    std::vector<FolderRecord> getChildFolders (int folderId) override;
    std::vector<FolderRecord> getFolderParents (const juce::File& folder) override;
    std::vector<int> getChildFolderIds (int folderId) override;
    juce::Array<juce::File> getFilePathsForIds (const FileIdSet& ids) override;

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
    AppMetaStore appMetaStore;
    SavedSearchStore savedSearchStore;
    SelectionTableStore selectionTableStore;
    FavouritesStore favouritesStore;
    SampleSettingsStore sampleSettingsStore;
    FolderStore folderStore;
    SourceStore sourceStore;
    FileTagStore fileTagStore;
    LibraryFileStore libraryFileStore;
    AnalysisResultStore analysisResultStore;
    TagStore tagStore;
    WriterLifecycle lifecycleSteps;

    JUCE_DECLARE_NON_COPYABLE (LocalDataService)
};

} // namespace vexa
