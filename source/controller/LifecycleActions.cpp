#include "controller/LifecycleActions.h"

#include "controller/AppActions.h"
#include "controller/LibraryActions.h"
#include "controller/WindowCommands.h"
#include "controller/SampleSelectionActions.h"
#include "controller/SearchActions.h"
#include "controller/SharedLifecycle.h"
#include "controller/StartupException.h"
#include "controller/StartupReport.h"
#include "database/DatabaseIntegrityCheck.h"
#include "database/DatabaseRecovery.h"
#include "database/LocalDataService.h"
#include "database/LocalSearchService.h"
#include "engine/RenderTarget.h"
#include "engine/TonalithPluginProcessor.h"
#include "platform/PrivateTempFolder.h"
#include "platform/MainLog.h"
#include "platform/runOnMessageThread.h"
#include "state/AudioLibraryItem.h"
#include "state/DataFolder.h"
#include "state/LayoutState.h"
#include "state/LibraryState.h"
#include "state/LocationFilterState.h"
#include "state/PreviewsFolder.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/SelectedSampleState.h"
#include "state/SettingsState.h"
#include "state/VexaModel.h"

#include <algorithm>
#include <utility>

namespace vexa
{

namespace
{
    constexpr const char* logFilePattern = "Tonalith_*.txt";
    constexpr const char* stagingDownloadsFolderName = "downloads";

    // When a file was made. Linux keeps no creation time (its ctime changes
    // with every change of the file's metadata), so there the last
    // modification stands for it. A zero time means it could not be read.
    juce::Time madeTime (const juce::File& file)
    {
       #if JUCE_LINUX || JUCE_BSD
        return file.getLastModificationTime();
       #else
        return file.getCreationTime();
       #endif
    }

    bool isOlderThan (const juce::File& file, juce::int64 ageMs, juce::int64 nowMs)
    {
        const auto made = madeTime (file).toMilliseconds();
        return made <= 0 || made < nowMs - ageMs;
    }

    int deleteAll (const juce::File& folder, const juce::String& pattern)
    {
        int deleted = 0;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, pattern))
            if (file.deleteFile())
                ++deleted;

        return deleted;
    }
}

LifecycleActions::LifecycleActions (AppActions& c, VexaModel& m, SampleListModel& l, LocalSearchService& s,
                                    SearchActions& sa, SharedLifecycle& sh, MainLog& lg, LocalDataService& d,
                                    LibraryState& lib, SettingsState& st)
    : controller (c), model (m), list (l), search (s), searchActions (sa), shared (sh), log (lg), dataService (d),
      library (lib), settings (st)
{
}

LifecycleActions::~LifecycleActions()
{
    *alive = false;

    if (listRegistered)
        shared.analyser.removeResultListener (&list);

    if (selectionRegistered)
        shared.analyser.removeResultListener (model.getSelectedSampleState());
}

juce::File LifecycleActions::getStagingDownloadsFolder()
{
    return PrivateTempFolder::rootLocation().getChildFile (stagingDownloadsFolderName);
}

juce::File LifecycleActions::getRendersFolder()
{
    return RenderTarget::getRendersFolder();
}

//==============================================================================
void LifecycleActions::startup()
{
    log.log ("LifecycleActions::Startup");

    const auto dataFolder = getDataFolder();

    if (dataFolder == juce::File() || ! dataFolder.isDirectory())
    {
        log.log ("LifecycleActions::No AppData folder!");
        throw StartupException (StartupException::dataFolder);
    }

    const auto databaseFile = getDatabaseFile();
    controller.getStartupReport().setStatus (checkingDatabaseStatus);

    const auto* processor = controller.getProcessor();
    const bool firstInstance = processor == nullptr || processor->getInstanceIndex() == 0;

    if (! firstInstance)
        waitForDatabase();

    // An instance removed while it starts goes without opening anything.
    if (juce::Thread::currentThreadShouldExit())
        throw StartupException (StartupException::database);

    if (firstInstance && ! dataService.isOpen())
        checkDatabaseBeforeOpening (databaseFile);

    // A later instance shares what the first one opened.
    if (! dataService.isOpen() && ! dataService.open (databaseFile, firstInstance))
    {
        log.log ("LifecycleActions::dataService->startup error");
        throw StartupException (StartupException::database);
    }

    recoverFromDamagedDatabase();
    controller.getStartupReport().setStatus (finishingStatus);
    dataService.lifecycle().checkJournalSize (true);
    openConnections (databaseFile);

    if (! juce::Thread::currentThreadShouldExit())
        preloadData();

    if (firstInstance && ! juce::Thread::currentThreadShouldExit())
    {
        cleanUpStaleFiles();

        // Asked here, off the message thread: the question may read every
        // file's row, and stops when the instance goes.
        const auto instanceGoes = [] { return juce::Thread::currentThreadShouldExit(); };
        const bool metadataMissing = library.countBusySources() == 0 && dataService.analysisResults().hasFilesMissingMetadata (instanceGoes);

        if (instanceGoes())
            return;

        runOnMessageThread ([this, metadataMissing, token = std::weak_ptr<bool> (alive)]
        {
            if (auto living = token.lock(); living != nullptr && *living && metadataMissing)
                showLibraryUpdateNotice();
        });
    }
}

// A database that fails its integrity check is never written: it is kept,
// untouched, under a dated name and a fresh one takes its place, which the user
// fills again from their library folders. When it can't be moved, or is no
// database at all, the instance refuses to start rather than write into it.
void LifecycleActions::checkDatabaseBeforeOpening (const juce::File& databaseFile)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto outcome = DatabaseIntegrityCheck::check (databaseFile);

    if (outcome.readThrough)
        log.log ("LifecycleActions:: checked the database in " + juce::String (juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started))
                 + " ms" + (outcome.reason.isNotEmpty() ? " : " + outcome.reason : juce::String()));

    if (outcome.verdict == DatabaseIntegrityCheck::Verdict::foreign)
    {
        log.log ("LocalDataService:: DB file can't be read, not opening it: " + databaseFile.getFullPathName() + " : " + outcome.reason);
        throw StartupException (StartupException::database);
    }

    if (outcome.verdict != DatabaseIntegrityCheck::Verdict::damaged)
        return;

    log.log ("LifecycleActions:: the database is damaged : " + outcome.reason);
    const auto aside = DatabaseIntegrityCheck::setAside (databaseFile, juce::Time::getCurrentTime());

    if (aside == juce::File())
    {
        log.log ("LifecycleActions:: the damaged database could not be set aside; not starting on it");
        throw StartupException (StartupException::database);
    }

    log.log ("LifecycleActions:: the damaged database is kept as " + aside.getFullPathName());
    damagedDatabaseAside = aside;
}

// Once the fresh database is open: what can still be read of the damaged one
// goes into it, and the user is told how much.
void LifecycleActions::recoverFromDamagedDatabase()
{
    const auto aside = std::exchange (damagedDatabaseAside, juce::File());

    if (aside == juce::File())
        return;

    DatabaseRecovery::Outcome recovered;

    try
    {
        auto writer = dataService.getDatabase();
        recovered = DatabaseRecovery::recover (writer.database(), aside);
    }
    catch (const std::exception& e)
    {
        log.log ("LifecycleActions:: rows of the damaged database could not be carried over : " + juce::String (e.what()));
    }

    log.log ("LifecycleActions:: carried " + juce::String (recovered.rows) + " rows of " + juce::String (recovered.tables)
             + " tables over from the damaged database (" + juce::String (recovered.damagedTables) + " tables damaged, "
             + juce::String (recovered.leftOut) + " rows refused by the new schema)");

    const auto* text = recovered.leftOut > 0 ? partlyRecoveredDatabaseMessage
                       : recovered.rows > 0  ? recoveredDatabaseMessage
                                             : damagedDatabaseMessage;
    const auto message = juce::translate (text)
                             .replace ("{{rows}}", juce::String (recovered.rows))
                             .replace ("{{tables}}", juce::String (recovered.tables))
                             .replace ("{{leftOut}}", juce::String (recovered.leftOut));
    controller.getStartupReport().notice (juce::translate (damagedDatabaseTitle), message.replace ("{{file}}", aside.getFullPathName()));
}

void LifecycleActions::waitForDatabase()
{
    const auto started = juce::Time::getMillisecondCounter();

    while (! dataService.isOpen())
    {
        if (juce::Thread::currentThreadShouldExit())
            throw StartupException (StartupException::database);

        if (juce::Time::getMillisecondCounter() - started >= (juce::uint32) databaseWaitLimitMs)
        {
            log.log ("LifecycleActions:: gave up waiting for the first instance to open the database");
            throw StartupException (StartupException::database);
        }

        juce::Thread::sleep (databaseWaitStepMs);
    }
}

void LifecycleActions::openConnections (const juce::File& databaseFile)
{
    try
    {
        search.open (databaseFile);
    }
    catch (const std::exception& e)
    {
        log.log ("LifecycleActions:: search connection failed : " + juce::String (e.what()));
        throw StartupException (StartupException::database);
    }

    shared.analyser.openService (databaseFile);

    // Listeners change on the message thread, never under its lock from here.
    runOnMessageThread ([this, token = std::weak_ptr<bool> (alive)]
    {
        if (auto living = token.lock(); living != nullptr && *living && ! listRegistered.exchange (true))
            shared.analyser.addResultListener (&list);
    });
}

//==============================================================================
void LifecycleActions::cleanUpStaleFiles()
{
    removeStaleLogs();
    trimPreviews();
    emptyStagingDownloads();
    removeOldRenders();
}

void LifecycleActions::removeStaleLogs()
{
    log.log ("LifecycleActions:: cleaning up stale log files.");

    const auto current = log.getLogFile();
    const auto folder = current != juce::File() ? current.getParentDirectory() : getDataFolder();
    const auto now = juce::Time::currentTimeMillis();
    int removed = 0, failed = 0;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, logFilePattern))
    {
        if (file == current || ! isOlderThan (file, logMaxAgeMs, now))
            continue;

        if (file.deleteFile())
            ++removed;
        else
            ++failed;
    }

    log.log ("LifecycleActions:: removed " + juce::String (removed) + " stale log files.");

    if (failed > 0)
        log.log ("LifecycleActions:: could not remove " + juce::String (failed) + " stale log files.");
}

void LifecycleActions::trimPreviews()
{
    const auto folder = getPreviewsFolderLocation();

    if (! folder.isDirectory())
        return;

    deleteAll (folder, "*.part");
    trimPreviewsFolder (previewsBudgetBytes);
}

void LifecycleActions::emptyStagingDownloads()
{
    const auto folder = getStagingDownloadsFolder();

    if (! folder.isDirectory())
        return;

    deleteAll (folder, "*.part");
    deleteAll (folder, "*.wav");
}

void LifecycleActions::removeOldRenders()
{
    const auto folder = getRendersFolder();
    const auto now = juce::Time::currentTimeMillis();

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*.wav"))
        if (isOlderThan (file, renderMaxAgeMs, now))
            file.deleteFile();
}

void LifecycleActions::showLibraryUpdateNotice()
{
    auto* modals = controller.getModals();

    if (modals == nullptr || library.countBusySources() != 0)
        return;

    modals->show (juce::translate (libraryUpdateTitle), juce::translate (libraryUpdateBody), okButtonFlag, true, {}, {},
                  noticeWidth, noticeHeight);
}

// The data load's reads of the whole library, done here, off the message
// thread, while the editor shows that the instance is starting: the per-file
// tag lists and the library's size. The message thread's load then only
// takes them.
void LifecycleActions::preloadData()
{
    const std::lock_guard<std::mutex> hold (shared.preloadLock);

    if (shared.dataLoaded || shared.preloaded)
        return;

    try
    {
        dataService.fileTags().loadFileTagMap();
    }
    catch (const std::exception& e)
    {
        log.log ("LifecycleActions:: could not load the file tags : " + juce::String (e.what()));
    }

    try
    {
        shared.preloadedFileCount = search.isOpen() ? search.countTaggedFiles() : -1;
    }
    catch (const std::exception& e)
    {
        log.log ("LifecycleActions:: could not count the library : " + juce::String (e.what()));
    }

    shared.preloaded = true;
}

//==============================================================================
void LifecycleActions::loadData()
{
    if (! model.hasVersion())
        model.createFreshState();

    if (! selectionRegistered)
    {
        // Whether the state was restored or made fresh, the selected sample
        // hears of its analysis.
        shared.analyser.addResultListener (model.getSelectedSampleState());
        selectionRegistered = true;
    }

    if (! model.isDataLoaded())
        loadProcessData();

    auto item = restoreSelectedSample();

    auto& filter = *model.getSearchFilterState();
    const int storedColumn = filter.sortColumn.get();
    const bool storedAscending = filter.sortAscending.get();
    const bool sourcesBusy = library.countBusySources() != 0;

    // While libraries are being indexed the list is shown by name; the
    // user's own order stays stored for the next load.
    if (sourcesBusy)
    {
        filter.sortColumn = SearchFilterState::nameColumn;
        filter.sortAscending = true;
    }

    if (search.isOpen())
        search.findMatchingSamples (juce::jmax (0, model.getLayoutState()->firstVisibleRowInSampleList.get()), false, false);

    if (sourcesBusy)
    {
        filter.sortColumn = storedColumn;
        filter.sortAscending = storedAscending;
    }

    if (item != nullptr && ! item->getFile().existsAsFile())
    {
        const auto& preview = item->getPreviewFile();

        if (preview == juce::File() || ! preview.existsAsFile())
            item->setBroken (true);
    }

    if (library.getSources().empty())
        searchActions.clearSearch (true);

    // What is left to analyse is counted over the whole library: off the
    // message thread, shown when done.
    shared.analyser.updateAnalysisStatusInBackground();
}

void LifecycleActions::loadProcessData()
{
    if (! shared.dataLoaded)
    {
        log.log ("LifecycleActions:: Data is not loaded, get tags, sources etc..");
        dataService.tags().loadTags();
        dataService.sources().getAllFileSources();
        dataService.favourites().loadFavourites();
        dataService.savedSearches().load();

        try
        {
            dataService.fileTags().loadFileTagMap();
        }
        catch (const std::exception& e)
        {
            log.log ("LifecycleActions:: could not load the file tags : " + juce::String (e.what()));
        }

        int fileCount = -1;
        {
            const std::lock_guard<std::mutex> hold (shared.preloadLock);
            fileCount = std::exchange (shared.preloadedFileCount, -1);
            shared.preloaded = false;
        }

        try
        {
            if (fileCount >= 0)
                library.setTotalFileCount (fileCount);
            else if (search.isOpen())
                library.setTotalFileCount (search.countTaggedFiles());
        }
        catch (const std::exception& e)
        {
            log.log ("LifecycleActions:: could not count the library : " + juce::String (e.what()));
        }

        shared.dataLoaded = true;

        runOnMessageThread ([this, token = std::weak_ptr<bool> (alive)]
        {
            if (auto living = token.lock(); living != nullptr && *living)
                runPostLoadChecks();
        });
    }

    model.getLocationFilterState()->validate();

    if (library.getSources().empty())
        searchActions.showLocations();

    model.setUserCount (dataService.favourites().getUserProductMap());
    model.restoreSearchTags();
    model.setDataLoaded();

    // The tag pages list only tags in use: without this their counts stay 0
    // until the first library job. Counted over the sources the restored
    // search shows, off the message thread: long over a big library.
    controller.getLibraryActions().refreshTagCountsInBackground();
}

std::shared_ptr<AudioLibraryItem> LifecycleActions::restoreSelectedSample()
{
    auto& selected = *model.getSelectedSampleState();
    const auto path = selected.samplePath.get();

    if (path.isEmpty())
    {
        controller.takeFirstLoad();
        return {};
    }

    const int sourceId = juce::File::isAbsolutePath (path) ? dataService.files().findFileByAbsolutePath (path) : 0;

    if (sourceId < 1)
    {
        log.log ("LifecycleActions:: Selected sample state has path, but path not in DB : " + path);
        return {};
    }

    std::shared_ptr<AudioLibraryItem> result;
    const int fileId = selected.sampleId.get();

    if (fileId > 0)
    {
        if (auto item = search.isOpen() ? search.getItem (fileId) : nullptr)
        {
            item->setRestoredFromState (true);
            controller.getSampleSelection().selectItem (item, false);
            result = item;
        }
        else if (auto* processor = controller.getProcessor())
        {
            processor->playSampleFromFile (model.setupItemFromState (fileId, path, sourceId), false);
        }
    }

    return result;
}

void LifecycleActions::runPostLoadChecks()
{
    // The download folder and the update check belong to services that answer
    // through the online interface; what is here of them is their log line.
    // Missing libraries are asked about now, with a refresh that may not wait.
    auto& libraryActions = controller.getLibraryActions();
    const std::weak_ptr<bool> token (alive);
    const auto missing = libraryActions.checkMissingLibraries (true);

    // The refresh keeps the message loop going: the controller may have gone with it.
    if (const auto living = token.lock(); living == nullptr || ! *living)
        return;

    log.log (settings.autoCheckForUpdates.get() ? "LifecycleActions:: auto check for updates"
                                                : "LifecycleActions:: not checking for updates");

    // With a library missing, folder sync starts once the user has answered;
    // its question comes before any news of an update.
    if (! missing)
    {
        libraryActions.startAutoSync();
        if (settings.autoCheckForUpdates.get())
            controller.getWindowCommands().checkForUpdatesInBackground();
    }

    if (auto* services = controller.getEditor())
        if (auto* editor = services->editor; editor != nullptr && editor->isShowing())
            editor->grabKeyboardFocus();
}

} // namespace vexa
