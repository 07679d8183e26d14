#pragma once

#include "controller/ThreadWithModal.h"
#include "database/StatementId.h"
#include "indexing/TagsModel.h"
#include "ui/shell/MainLog.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace vexa
{

class FileSource;
class MigrationService;

// Process-wide writer of the sample database: the one read-write connection,
// its prepared statements and the app meta. Hold it through
// juce::SharedResourcePointer<LocalDataService>. Any thread: every use of the
// connection and of its statements runs under one re-entrant writer lock
// (message thread, library jobs, analysis and download threads alike), so no
// statement is ever re-prepared or released while another thread runs it.
class LocalDataService
{
public:
    LocalDataService();
    ~LocalDataService();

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

    static constexpr int schemaVersion = 26;
    static constexpr int busyTimeoutMs = 250;
    static constexpr juce::int64 walSizeLimitBytes = 33554432;

    //==============================================================================
    // Serialised access to the writer connection.
    //
    // Storage code runs its SQL only while it holds a WriterAccess, e.g.
    //     auto writer = getDatabase();
    //     auto& st = writer.statement (StatementId::replaceFavourite);
    //     st.bind (1, fileId);
    //     st.exec();
    // or withWriter ([&] (WriterAccess& writer) { ... }). The access holds the
    // writer lock for its life (re-entrant, so operations may call each other).
    // Keep it only as long as the work needs it: never keep a catalogue
    // statement, or one of your own on this connection, beyond it; never wait
    // for another thread while holding it; and don't call open, close,
    // releaseStatements or checkJournalSize while stepping a statement, as they
    // replace every statement.
    //
    // Storage operations are members of this class, one section per area
    // below, each catching its own SQLite errors and logging
    // "LocalDataService:: <context> <message>".
    class WriterAccess
    {
    public:
        WriterAccess (WriterAccess&&) noexcept = default;
        WriterAccess& operator= (WriterAccess&&) = delete;

        // False before the first open and after close.
        bool isConnected() const noexcept;

        // The connection; throws SQLite::Exception when there is none, so an
        // operation takes its own error path.
        SQLite::Database& database() const;

        // A catalogue statement, reset and with its bindings cleared; throws
        // SQLite::Exception when it is not prepared (released or failed).
        SQLite::Statement& statement (StatementId id) const;

    private:
        friend class LocalDataService;
        explicit WriterAccess (LocalDataService& owner);

        LocalDataService* service;
        std::unique_lock<std::recursive_mutex> lock;
    };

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
    // Library sources and folders

    // Deletes a source with its files, tag rows, analysis rows and folders, then
    // the favourites whose file is gone; recountTags recounts every tag's use.
    // Atomic either way: with useTransaction clear it runs inside a savepoint of
    // the caller's transaction. Logs and returns on error.
    void removeSource (int sourceId, bool useTransaction, bool recountTags);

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

    // Returns the tag's in-use flag after the change; false on failure.
    bool removeTagFromFile (int fileId, int tagId);
    // Writes newly matched tags of an existing file in one transaction; counts
    // are left to the caller's recount. False when it failed.
    bool retagFile (const juce::File& file, const FileSource& source, const std::vector<TagNode::Ptr>& tags, int fileId);
    // Bulk changes over a selection; both are atomic and their errors reach the caller.
    int addTagToFiles (const std::set<int>& fileIds, int tagId);
    void removeTagFromFiles (const std::set<int>& fileIds, const TagNode::Ptr& tag);

    // Creates a user tag and, when asked, applies it to the matching files of
    // the library behind a cancellable job. Empty when cancelled or failed.
    // Message thread when applying (the job keeps the message loop running).
    TagNode::Ptr createUserTag (const juce::String& name, TagNode::TagType type, bool applyToExisting,
                                ThreadWithModal::Overlay* modals);
    void deleteTag (int tagId);
    std::vector<int> getFilesOnlyTaggedWith (int tagId);
    void addUntaggedRow (int fileId);
    void deleteTagName (const juce::String& name);
    void setTagParents (const std::vector<TagNode::Ptr>& tags, int parentId);
    std::vector<int> getUserTagIds();
    void eraseDeletedUserTags();
    void restoreDeletedUserTags();
    void resetFactoryTags();

    static constexpr const char* untaggedTagName = "Untagged";
    static constexpr int shiftedFileTagIdOffset = 1000000;

private:
    // Tags
    void writeTag (const TagNode& tag);
    void addToUseCount (int tagId, int delta);
    void refreshUntaggedCount();
    juce::SharedResourcePointer<TagsModel> tagsModel;

private:
    //==============================================================================
    bool openConnection (const juce::File& databaseFile);
    void closeConnection();
    bool isUnusableFile (bool& isEmptyDatabase);
    void removeTempTables();
    bool createNewDatabase();
    bool migrateDatabase();
    bool loadAppMeta (bool reload);
    void createDefaultAppMeta();
    void prepare (StatementId id);
    void prepareRange (StatementId first, StatementId last);
    void finalizeStatements();
    void log (const juce::String& text) const;

    std::atomic<bool> openFlag { false };
    int dbversion = 0;
    juce::File databasePath;
    std::unique_ptr<SQLite::Database> connection;
    std::array<std::unique_ptr<SQLite::Statement>, (size_t) numStatementIds> statements;
    std::unique_ptr<MigrationService> migrationService;
    bool factoryTagResetPending = false;

    juce::SharedResourcePointer<MainLog> mainLog;

    mutable std::recursive_mutex writerMutex;
    juce::CriticalSection appMetaLock;  // inside the writer lock, never around it
    bool appMetaLoaded = false;
    const juce::Identifier metaType { "META" };
    juce::ValueTree appMetaRoot { "AppMetaData" };

    JUCE_DECLARE_NON_COPYABLE (LocalDataService)
};

} // namespace vexa
