#pragma once

#include <juce_core/juce_core.h>

#include <SQLiteCpp/Database.h>

#include <map>
#include <optional>

namespace vexa
{

class AppMetaStore;
class MainLog;
class SourceStore;
class WriterConnection;
class WriterLifecycle;

// Brings an older sample database up to the current schema with the compiled-in
// migration script, creates the indices and registers STRINGHASH. Made by
// the writer's lifecycle at each open and used only under its writer lock.
class MigrationService
{
public:
    MigrationService (WriterConnection& writerConnection, WriterLifecycle& lifecycle, AppMetaStore& appMeta,
                      SourceStore& sources, MainLog& log);
    ~MigrationService();

    // Runs every version above currentVersion, the indices and the new version
    // row in one transaction, after backing the file up. Returns the version
    // reached (currentVersion itself when nothing was behind), or nothing when a
    // step failed: the file is then as it was before.
    std::optional<int> migrate (int currentVersion);

    // Runs the index script; false (after logging) when a line failed.
    bool createIndices();

    // Registers STRINGHASH on the writer connection.
    void registerStringHash();

    // Copies the database into "vexa.backup.db3" in the data folder through
    // SQLite's backup API, so rows still in the write-ahead log are included.
    bool backupDatabase();

    void callCustomCode (int step);
    bool needsFactoryTagReset() const noexcept;

    // The version each line of the script belongs to; the last heading is the
    // version the script reaches.
    struct Script
    {
        std::map<int, juce::StringArray> versions;
        int targetVersion = 0;
    };

    static Script parseScript (const juce::String& text, MainLog* log = nullptr);

    static constexpr const char* backupFileName = "vexa.backup.db3";
    static constexpr const char* customCallPrefix = "!CALLCUSTOM ";

private:
    void runVersion (int version, const juce::StringArray& lines);
    void mergeNestedSources();
    void assignFolderIds();
    void fixRenamedTagHashesV12();
    void createFolderParentIds();
    void addChildCountToFolders();
    void log (const juce::String& text);

    WriterConnection& connection;
    WriterLifecycle& lifecycle;
    AppMetaStore& appMeta;
    SourceStore& sourceStore;
    MainLog& mainLog;
    SQLite::Database& db;
    bool factoryTagReset = false;

    JUCE_DECLARE_NON_COPYABLE (MigrationService)
};

} // namespace vexa
