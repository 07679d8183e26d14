#pragma once

#include "state/PreviewsFolder.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace vexa
{

class AppActions;
class AudioLibraryItem;
class LibraryState;
class LocalDataService;
class LocalSearchService;
class MainLog;
class OnlineServices;
class SampleListModel;
class SearchActions;
class SettingsState;
struct SharedLifecycle;
class VexaModel;

// Start-up, data loading and shut-down of one plug-in instance. startup runs
// on the instance's start-up thread; everything else on the message thread.
class LifecycleActions
{
public:
    LifecycleActions (AppActions& controller, VexaModel& model, SampleListModel& list, LocalSearchService& search,
                      SearchActions& searchActions, SharedLifecycle& shared, MainLog& log, LocalDataService& dataService,
                      LibraryState& library, SettingsState& settings);
    ~LifecycleActions();

    // Makes sure the data folder exists, opens the database (the first
    // instance) or waits a bounded time for the first instance to open it,
    // opens this instance's connections and, in the first instance, cleans up.
    // Throws StartupException.
    void startup();

    void loadData();
    void preloadData();
    std::shared_ptr<AudioLibraryItem> restoreSelectedSample();
    void runPostLoadChecks();
    // Shows that the library is being updated, unless a library is busy;
    // start-up calls it when some file lacks its size or date added.
    void showLibraryUpdateNotice();

    // Deletes stale logs, partial and surplus previews, staged downloads and
    // old renders; nothing else.
    void cleanUpStaleFiles();

    // The longest a later instance waits for the first to open the database.
    void setDatabaseWaitLimit (int milliseconds) noexcept { databaseWaitLimitMs = milliseconds; }

    // The program's own staging folder for downloads and the folder of
    // rendered drag files, both in the user's private temporary folder.
    static juce::File getStagingDownloadsFolder();
    static juce::File getRendersFolder();

    static constexpr int databaseWaitStepMs = 100;
    static constexpr int defaultDatabaseWaitLimitMs = 60000;
    static constexpr juce::int64 logMaxAgeMs = 604800LL * 1000;
    static constexpr juce::int64 renderMaxAgeMs = 172800LL * 1000;
    static constexpr juce::int64 previewsBudgetBytes = vexa::previewsBudgetBytes;
    static constexpr int okButtonFlag = 0x1;
    static constexpr int noticeWidth = 540;
    static constexpr int noticeHeight = 195;

    static constexpr const char* checkingDatabaseStatus = "Checking Database";
    static constexpr const char* finishingStatus = "Finishing";
    static constexpr const char* libraryUpdateTitle = "Library update required";
    static constexpr const char* libraryUpdateBody =
        "Your libraries need to be re-analysed for missing data, this will happen in the background.";

    static constexpr const char* damagedDatabaseTitle = "The sample database was damaged";
    static constexpr const char* damagedDatabaseMessage =
        "It has been kept unchanged as \"{{file}}\" and a new, empty database is used. "
        "Add your library folders again to fill it.";
    static constexpr const char* recoveredDatabaseMessage =
        "It has been kept unchanged as \"{{file}}\". {{rows}} entries that could still be read from {{tables}} tables "
        "were carried into a new database; add your library folders again for anything missing.";
    static constexpr const char* partlyRecoveredDatabaseMessage =
        "It has been kept unchanged as \"{{file}}\". {{rows}} entries that could still be read from {{tables}} tables "
        "were carried into a new database; {{leftOut}} that the new database could not take were left out. Add your "
        "library folders again for anything missing.";

private:
    void checkDatabaseBeforeOpening (const juce::File& databaseFile);
    void recoverFromDamagedDatabase();
    void waitForDatabase();
    void openConnections (const juce::File& databaseFile);
    void loadProcessData();
    void removeStaleLogs();
    void trimPreviews();
    void emptyStagingDownloads();
    void removeOldRenders();

    AppActions& controller;
    VexaModel& model;
    SampleListModel& list;
    LocalSearchService& search;
    SearchActions& searchActions;
    SharedLifecycle& shared;
    MainLog& log;
    LocalDataService& dataService;
    LibraryState& library;
    SettingsState& settings;

    int databaseWaitLimitMs = defaultDatabaseWaitLimitMs;
    std::atomic<bool> listRegistered { false };
    bool selectionRegistered = false;
    // The damaged database set aside at this start-up, its readable rows still to carry over.
    juce::File damagedDatabaseAside;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (LifecycleActions)
};

} // namespace vexa
