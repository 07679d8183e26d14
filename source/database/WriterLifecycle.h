#pragma once

#include "database/AppMetaStore.h"
#include "database/WriterConnection.h"
#include "platform/MainLog.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace vexa
{

class MigrationService;
class SourceStore;

// Opening and closing the writer: creates a new file from the schema script
// or migrates an existing one, reads the app meta, prepares the catalogue,
// and keeps the write-ahead log below its limit. Any thread; everything runs
// under the writer lock.
class WriterLifecycle
{
public:
    // The migrations write the app meta and remove merged sources; resetFactoryTags
    // runs at the end of an open whose migration asked for it.
    WriterLifecycle (WriterConnection& connection, AppMetaStore& appMeta, SourceStore& sources, MainLog& log,
                     std::function<void()> resetFactoryTags);
    ~WriterLifecycle();

    bool open (const juce::File& databaseFile, bool migrate);
    bool isOpen() const noexcept { return openFlag; }
    void close();
    void releaseStatements();
    bool checkJournalSize (bool checkpointIfLarge);

    void prepareSourceRemovalStatements();
    void prepareStatements();
    void prepareAnalysisStatements();

    bool isFactoryTagResetPending() const noexcept { return factoryTagResetPending; }
    void clearFactoryTagResetPending() noexcept { factoryTagResetPending = false; }

    static constexpr int schemaVersion = 26;
    static constexpr juce::int64 walSizeLimitBytes = 33554432;

private:
    void closeConnection();
    void closeOpenedConnection();
    bool createNewDatabase();
    bool migrateDatabase();
    void log (const juce::String& text) const;

    WriterConnection& connection;
    AppMetaStore& appMeta;
    SourceStore& sources;
    MainLog& mainLog;
    const std::function<void()> resetFactoryTags;

    std::atomic<bool> openFlag { false };
    std::atomic<bool> factoryTagResetPending { false };
    std::unique_ptr<MigrationService> migrationService;

    JUCE_DECLARE_NON_COPYABLE (WriterLifecycle)
};

} // namespace vexa
