/*
 * Carries out the changes to the user's libraries: adding, replacing, removing, moving, locating,
 * renaming and refreshing them across the database, the library in memory and the folder watcher.
 * Adding goes through addSources and addSource to a scan job, whose outcome is summed in a shared
 * report. A refresh is opened by refreshSources, may wait for answers about missing libraries, and
 * is closed by runRefreshJob. Choosers and jobs can end after this object is gone, so callers test
 * a weak pointer to alive, or a false result, before touching a member again.
 */
#include "controller/LibraryActions.h"

#include "controller/ScanReport.h"
#include "platform/RealLocation.h"
#include "indexing/RefreshLibraryJob.h"
#include "indexing/RemoveLibraryTask.h"
#include "indexing/ReplaceLibrariesJob.h"
#include "indexing/ScanAndTagJob.h"
#include "state/LayoutState.h"
#include "state/LocationFilterState.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace vexa
{

namespace
{
    constexpr int defaultWidth = ThreadWithModal::overlayWidth;

}

LibraryActions::LibraryActions (Controller& controllerToUse, VexaModel& modelToUse, LibraryJobServices& servicesToUse,
                                SharedUserAccountState& accountToUse)
    : controller (controllerToUse), model (modelToUse), services (servicesToUse), account (accountToUse),
      tagCounts (modelToUse, servicesToUse, accountToUse)
{
}

// Dialog callbacks hold only a weak pointer to alive. Clearing the flag also stops a callback
// while something else still has the pointer locked.
LibraryActions::~LibraryActions()
{
    *alive = false;
}

void LibraryActions::show (const juce::String& title, const juce::String& body, int flags, const juce::String& okText,
                           std::function<void (bool)> onClose)
{
    // Without an editor there is nowhere to ask: nothing is shown, nothing answered.
    if (auto* dialogs = controller.getLibraryDialogs())
    {
        std::function<void (bool)> guarded;

        // The answer may come after these actions are destroyed, so the wrapper checks alive
        // before onClose can use its captured this. Without an onClose, an empty function is
        // passed on.
        if (onClose)
            guarded = [weakAlive = std::weak_ptr<bool> (alive), onClose] (bool ok)
            {
                if (auto stillAlive = weakAlive.lock(); stillAlive != nullptr && *stillAlive)
                    onClose (ok);
            };

        dialogs->show (juce::translate (title), juce::translate (body), flags, okText.isEmpty() ? juce::String() : juce::translate (okText),
                       std::move (guarded));
    }
}

//==============================================================================
void LibraryActions::addLibrary()
{
    controller.stopAnalysis();
    controller.sortByName();

    // Taken before the call, because the member alive cannot be read once this object is gone. The
    // local weak pointer stays valid and tells whether the lines after the call may use members.
    const std::weak_ptr<bool> stillHere (alive);
    chooseAndAddSources();

    if (stillHere.expired())
        return;

    services.data.lifecycle().checkJournalSize (true);
    controller.updateAnalysisStatus();
}

void LibraryActions::addMultipleLibraries()
{
    controller.stopAnalysis();
    controller.sortByName();

    const std::weak_ptr<bool> stillHere (alive);
    addSubfolderSources();

    if (stillHere.expired())
        return;

    services.data.lifecycle().checkJournalSize (true);
    controller.updateAnalysisStatus();
}

void LibraryActions::addDroppedFolders (const juce::StringArray& paths)
{
    controller.stopAnalysis();
    controller.sortByName();

    juce::Array<juce::File> folders;

    // juce::File expects an absolute path, so dropped entries with a relative one are left out.
    for (const auto& path : paths)
        if (juce::File::isAbsolutePath (path))
            folders.add (juce::File (path));

    const std::weak_ptr<bool> stillHere (alive);
    const auto ok = addSources (folders);

    // The controller (and these actions with it) may go while a job runs.
    if (stillHere.expired())
        return;

    if (ok)
    {
        showMultipleScanReport();
        services.library.postSourceAction (SourceActionDetails::Added);
    }

    services.data.lifecycle().checkJournalSize (true);
    controller.updateAnalysisStatus();
}

// Gives an empty File when no absolute path was stored. With /Music/Drums stored, true gives
// /Music, where its sibling folders can be picked, and false gives /Music/Drums itself.
juce::File LibraryActions::chooserStart (bool parentOfLast) const
{
    const auto last = model.getLayoutState() != nullptr ? model.getLayoutState()->lastChosenDirectory.get() : juce::String();

    if (last.isEmpty() || ! juce::File::isAbsolutePath (last))
        return {};

    return parentOfLast ? juce::File (last).getParentDirectory() : juce::File (last);
}

// Returns false when there was no dialog host, no choice or no surviving object. True means that
// adding was attempted, not that a library was added.
bool LibraryActions::chooseAndAddSources()
{
    auto* dialogs = controller.getLibraryDialogs();

    if (dialogs == nullptr)
        return false;

    // The chooser waits for the user while the message loop runs: the controller may go meanwhile.
    const std::weak_ptr<bool> stillHere (alive);
    const auto chosen = dialogs->chooseFolders (juce::translate (chooserTitle), chooserStart (true), true);

    if (stillHere.expired() || chosen.isEmpty())
        return false;

    const auto ok = addSources (chosen);

    if (stillHere.expired())
        return false;

    // The warning is kept for runs that ended normally but added nothing. After a stop the user
    // already knows, and when ok is false addSource has put up its own message or question.
    if (report->librariesAdded <= 0)
    {
        if (! report->stopRequested && ok)
            show (nothingAddedTitle, nothingAddedBody, LibraryDialogs::okFlag | LibraryDialogs::warningFlag);
    }
    else if (ok)
    {
        showMultipleScanReport();
        services.library.postSourceAction (SourceActionDetails::Added);
    }

    return true;
}

bool LibraryActions::addSubfolderSources()
{
    auto* dialogs = controller.getLibraryDialogs();

    if (dialogs == nullptr)
        return false;

    const std::weak_ptr<bool> stillHere (alive);
    const auto chosen = dialogs->chooseFolders (juce::translate (chooserTitle), chooserStart (true), false);

    if (stillHere.expired() || chosen.isEmpty())
        return false;

    juce::Array<juce::File> subFolders;

    // The search is not recursive: choosing Packs with Packs/A and Packs/B/C inside gives A and B
    // as libraries, and C is scanned as part of B.
    for (const auto& entry : juce::RangedDirectoryIterator (chosen.getFirst(), false, "*", juce::File::findDirectories))
        subFolders.add (entry.getFile());

    const auto ok = addSources (subFolders);

    if (stillHere.expired())
        return false;

    showMultipleScanReport();

    if (ok)
        services.library.postSourceAction (SourceActionDetails::Added);

    return true;
}

bool LibraryActions::addSources (const juce::Array<juce::File>& folders)
{
    addingLibraries = true;
    // Each run starts with a fresh report, so the totals of an earlier run do not leak in. While
    // it exists, scanAndAddSource adds to it instead of showing a report for each folder.
    report = std::make_unique<MultiAddReport>();

    auto ok = true;
    int index = 1;
    const auto count = folders.size();

    for (const auto& folder : folders)
    {
        if (! folder.isDirectory())
            continue;

        if (auto* layout = model.getLayoutState())
            layout->lastChosenDirectory = folder.getFullPathName();

        // The first false from addSource ends the scanning for this run, because that folder needs
        // the user's attention or an answer first.
        if (ok)
        {
            const auto body = "\nAdding Library " + juce::String (index) + " of " + juce::String (count) + ".\n" + folder.getFileName();
            const std::weak_ptr<bool> stillHere (alive);
            ok = addSource (folder, body);

            // This object is gone, so return without resetting addingLibraries or reading the
            // report.
            if (stillHere.expired())
                return false;
        }

        // scanAndAddSource sets stopRequested when its job was cancelled; one cancel ends the
        // whole run, not just the current folder.
        if (report == nullptr || report->stopRequested)
            break;

        ++index;
    }

    addingLibraries = false;
    return ok;
}

// The relation to the known libraries decides. With /Music/Drums as a library, /Music/Drums/Kicks
// is refused, /Samples is scanned, and /Music leads to the question whether it should replace what
// it contains. Only the scanned case returns true.
bool LibraryActions::addSource (const juce::File& folder, const juce::String& bodyText)
{
    services.log.log ("LibraryActions:: Add source " + folder.getFullPathName());
    const auto relation = services.library.getPathRelation (folder);

    if (relation == LibraryState::PathInsideSource || relation == LibraryState::PathIsRoot)
    {
        show (sourceExistsTitle, sourceExistsBody, LibraryDialogs::okFlag);
        controller.runAnalysisIfRequired();
        return false;
    }

    if (relation == LibraryState::Unrelated)
    {
        services.log.log ("LibraryActions:: Chose DIR : " + folder.getFullPathName());
        const std::weak_ptr<bool> stillHere (alive);
        scanAndAddSource (folder, bodyText);

        // scanAndAddSource returns nothing, even when its job ended with this object destroyed, so
        // the check has to be made here.
        if (stillHere.expired())
            return false;

        if (services.sync != nullptr)
            services.sync->startWatching (folder);

        refreshTagCounts();
        return true;
    }

    // Translated before the names are added, since the finished text has no entry in the
    // translation table. The second translate in show returns unknown text unchanged.
    auto body = juce::translate (containsBody);

    for (const auto& source : services.library.getSourcesOverlapping (folder))
        body << source->getName() << "\n";

    // The replacement runs from the answer, not from this call, so the method reports false here
    // whatever the user decides later.
    show (containsTitle, body, LibraryDialogs::okFlag | LibraryDialogs::cancelFlag, "Replace", [this, folder] (bool replace)
    {
        if (replace)
        {
            services.log.log ("LibraryActions::addSource - Replacing library with parent");
            replaceLibraries (folder);
        }
        else
        {
            controller.runAnalysisIfRequired();
        }
    });

    return false;
}

void LibraryActions::scanAndAddSource (const juce::File& folder, const juce::String& bodyText)
{
    const auto start = juce::Time::currentTimeMillis();
    TaggingResult result;
    bool stopped = false;

    {
        // The inner scope destroys the job before any dialog is shown; what is needed later is
        // copied out first.
        ScanAndTagJob job (services, controller.getModals(), bodyText);
        job.keepModalAfterRun();
        job.setFolder (folder);

        if (! controller.runLibraryJob (job))
            return;

        stopped = job.wasCancelled();
        result = job.getResult();
    }

    // A stopped tagging run adds no uses of its own: count them from the rows.
    if (stopped)
    {
        if (report != nullptr)
            report->stopRequested = true;

        services.data.fileTags().recountTagUsage();
    }

    const auto end = juce::Time::currentTimeMillis();

    // The job can find an overlap itself, even though the path check in addSource let the folder
    // through.
    if (result.alreadyPartOfLibrary)
    {
        show (sourceExistsTitle, sourceExistsBody, LibraryDialogs::okFlag);
        return;
    }

    if (report != nullptr)
    {
        // Only a scan that produced a source counts. Histogram entries are summed by tag count: 5
        // files with three tags in one library and 7 in the next give 12 under the key 3.
        if (result.source != nullptr)
        {
            report->filesScanned += result.source->getFileCount();
            report->librariesAdded += 1;
            report->duplicates += result.notAddedFiles.size();

            for (const auto& [tags, files] : result.tagsPerFileHistogram)
                report->tagsPerFileHistogram[tags] += files;
        }
    }
    else
    {
        showScanReport (result);
    }

    services.log.log ("LibraryActions:: Scan and add complete in : " + juce::String (end - start) + " ms.");
}

void LibraryActions::replaceLibraries (const juce::File& folder)
{
    TaggingResult result;
    std::vector<LibraryState::SourcePtr> replaced;

    {
        ReplaceLibrariesJob job (services, controller.getModals());
        job.keepModalAfterRun();
        job.newRoot = folder;

        // On false, nothing has been taken out of the library in memory or the watcher, and no
        // member is touched.
        if (! controller.runLibraryJob (job))
            return;

        replaced = job.replacedSources;
        result = job.getResult();
    }

    // The copied shared pointers keep each source alive while it is removed. Its root is read for
    // the watcher before the library lets it go.
    for (const auto& source : replaced)
    {
        if (services.sync != nullptr)
            services.sync->stopWatching (source->getRoot());

        services.library.removeSource (source->getId());
    }

    // The new root is watched like any added one.
    if (! replaced.empty() && services.sync != nullptr)
        services.sync->startWatching (folder);

    showScanReport (result);
}

// A scan keeps its box for the report; an editor that offers no dialogs yet
// gets the box back instead of a job that seems to run on with a dead Cancel.
void LibraryActions::releaseKeptBoxWithoutDialogs()
{
    if (controller.getLibraryDialogs() != nullptr)
        return;

    if (auto* modals = controller.getModals(); modals != nullptr && modals->isShowing())
        modals->hide();
}

void LibraryActions::showScanReport (const TaggingResult& result)
{
    releaseKeptBoxWithoutDialogs();

    // An incomplete result gets no report, but a box kept without a dialog host has been released
    // by then.
    if (result.complete)
        show (ScanReport::title, ScanReport::textFor (result), LibraryDialogs::okFlag);
}

void LibraryActions::showMultipleScanReport()
{
    releaseKeptBoxWithoutDialogs();

    if (report != nullptr)
        show (ScanReport::title, ScanReport::textFor (*report), LibraryDialogs::okFlag);
}

//==============================================================================
void LibraryActions::askRemoveLibrary (int sourceId)
{
    show (removeTitle, removeBody, LibraryDialogs::okFlag | LibraryDialogs::cancelFlag | LibraryDialogs::warningFlag, {},
          [this, sourceId] (bool ok)
    {
        if (! ok)
            return;

        controller.stopAnalysis();

        // The filter is cleared only if it names this source alone: {3} goes when source 3 is
        // removed, while {3, 5} stays. Otherwise the new search would be limited to a library that
        // no longer exists.
        if (auto* filter = model.getLocationFilterState())
            if (filter->getIncludedSourceIds() == std::vector<int> { sourceId })
                filter->clearLocationFilter();

        if (! removeSource (sourceId))
            return;

        // With no library left there is nothing to search, so the results are cleared instead.
        if (! services.library.isEmpty())
            controller.rerunSearch (true);
        else
            controller.clearSearch();
    });
}

// Returns false only when runLibraryJob did, and callers must then return without using members.
// An exception is logged and still gives true, so true does not prove that the removal was
// completed.
bool LibraryActions::removeSource (int sourceId)
{
    services.log.log ("LibraryActions:: Remove source " + juce::String (sourceId));

    try
    {
        const auto source = services.library.getSource (sourceId);

        if (source != nullptr && source->isStorePack())
        {
            // A store pack is not dropped from the library. It loses its two content bits, keeps
            // its other status bits, and its files are marked as remote.
            const auto status = source->getStatus() & ~(SourceStatus::HasContent | SourceStatus::FullyDownloaded);
            services.library.setSourceStatus (sourceId, status, false);
            services.data.sources().setSourceStatus (sourceId, status);
            services.data.files().setSourceFilesRemote (sourceId);
            refreshTagCounts();
            services.library.postSourceAction (SourceActionDetails::Removed);
        }
        else
        {
            const auto root = services.library.getSourceRoot (sourceId);

            // Watching ends before the rows are removed, so that changes in the folder are not
            // followed during the removal.
            if (services.sync != nullptr)
                services.sync->stopWatching (root);

            {
                RemoveLibraryTask task (services, sourceId, controller.getModals());

                if (! controller.runLibraryJob (task))
                    return false;
            }

            refreshTagCounts();
            services.data.favourites().loadFavourites();
            // The source leaves memory last, once the task has run and the tag counts and
            // favourites have been reloaded.
            services.library.removeSource (sourceId);
        }

        if (services.usageEvents != nullptr)
            services.usageEvents->logEvent (UsageEvents::removeLibraryEvent, {});
    }
    catch (const std::exception& e)
    {
        services.log.log ("LibraryActions::removeSource : " + juce::String (e.what()));
    }

    return true;
}

// The target is the parent folder on entry and the new root on success: moving /Music/Drums to
// /Archive leaves /Archive/Drums in it. On false it is unchanged.
bool LibraryActions::moveSource (FileSource& source, juce::File& target)
{
    const auto oldRoot = source.getRoot();
    const auto newRoot = target.getChildFile (oldRoot.getFileName());
    services.log.log ("LibraryActions:: move source from " + oldRoot.getFullPathName() + " to " + target.getFullPathName());

    // A target at, inside or around the old root would copy the folder into
    // itself or delete what it copied; links may lead there by another name.
    if (target == oldRoot || target.isAChildOf (oldRoot) || oldRoot.isAChildOf (target) || newRoot.existsAsFile()
        || RealLocation::sharesRealLocation (oldRoot, target))
    {
        services.log.log ("LibraryActions:: move refused, the target overlaps the library's folder: " + target.getFullPathName());
        return false;
    }

    if (services.sync != nullptr)
        services.sync->stopWatching (oldRoot);

    // A library without content, or whose folder is absent, has nothing to copy; only its recorded
    // path moves.
    if (source.hasStatus (SourceStatus::HasContent) && oldRoot.isDirectory())
    {
        // Recorded before the copy creates the folder. After a failed copy only a folder made here
        // is deleted; one that was there before may hold the user's own files.
        const auto newRootExisted = newRoot.exists();

        if (! RealLocation::copyTree (oldRoot, newRoot))
        {
            services.log.log ("LibraryActions:: move failed, the copy to " + newRoot.getFullPathName() + " is incomplete; nothing moved");

            if (! newRootExisted)
                newRoot.deleteRecursively();

            if (services.sync != nullptr)
                services.sync->startWatching (oldRoot);

            return false;
        }

        // Nothing the copy shares with the old folder is ever deleted.
        if (RealLocation::sharesRealLocation (oldRoot, newRoot))
            services.log.log ("LibraryActions:: the old folder is kept, the copy shares its place: " + oldRoot.getFullPathName());
        else if (! oldRoot.deleteRecursively())
            services.log.log ("LibraryActions:: the old folder could not be removed completely: " + oldRoot.getFullPathName());
    }

    // Reached only when the copy is complete or none was needed, so the stored paths do not point
    // at a half-filled folder.
    services.data.sources().setSourceBasePath (source.getId(), oldRoot.getFullPathName(), newRoot.getFullPathName());
    source.setPath (newRoot);

    if (services.sync != nullptr)
        services.sync->startWatching (newRoot);

    target = newRoot;
    return true;
}

bool LibraryActions::refreshLibraries()
{
    controller.stopAnalysis();
    return refreshSources();
}

bool LibraryActions::refreshSources()
{
    // refreshStart marks the refresh as running and refreshEnd in runRefreshJob ends it. The mark
    // stays set while the question about missing libraries is open, so a second request is turned
    // away.
    if (services.library.isRefreshInProgress())
    {
        services.log.log ("LibraryActions:: Already refreshing");
        return false;
    }

    services.log.log ("LibraryActions:: Refresh Sources");
    services.library.refreshStart();
    return checkMissingLibraries (false);
}

bool LibraryActions::runRefreshJob()
{
    bool changed = false;

    {
        RefreshLibraryJob job (services, controller.getModals());
        job.changed = false;
        // Uses the value stored by checkMissingLibraries, because this may run much later, from a
        // dialog's answer.
        job.skipIfBusy = refreshSkipIfBusy;
        job.lockHeld = false;
        job.skipKeepMissing = false;

        if (! controller.runLibraryJob (job))
            return false;

        changed = job.changed;
    }

    // Counts and favourites are read again only when the job changed something, and before
    // refreshEnd closes the refresh.
    if (changed)
    {
        refreshTagCounts();
        services.data.favourites().loadFavourites();
    }

    services.library.refreshEnd();
    controller.runAnalysisIfRequired();
    return true;
}

void LibraryActions::startAutoSync()
{
    services.log.log ("LibraryActions:: starting auto sync of folders/contents.");
    controller.stopAnalysis();

    if (services.sync != nullptr)
        services.sync->startAutoSync();
}

// The second trim removes a blank left at the cut: with a limit of 5, "Deep House" is cut to "Deep
// " and ends as "Deep".
void LibraryActions::renameSource (int sourceId, const juce::String& name)
{
    // A name of blanks would leave a row with nothing to click or read; a
    // pasted essay is cut to what a row can show.
    const auto trimmed = name.trim().substring (0, maxSourceNameLength).trim();
    if (trimmed.isEmpty())
        return;

    services.data.sources().setSourceName (sourceId, trimmed);

    if (auto source = services.library.getSource (sourceId))
        source->setName (trimmed);
}

void LibraryActions::refreshTagCounts()
{
    tagCounts.refresh();
}

void LibraryActions::refreshTagCountsInBackground()
{
    tagCounts.refreshInBackground();
}

//==============================================================================
bool LibraryActions::checkMissingLibraries (bool skipIfBusy)
{
    refreshSkipIfBusy = skipIfBusy;
    const auto missing = services.library.getMissingSources();

    // With nothing missing, an open refresh runs at once. A false from the job means return
    // without touching members. The method's own result is true only when libraries are missing.
    if (missing.empty())
    {
        if (services.library.isRefreshInProgress() && ! runRefreshJob())
            return false;

        controller.runAnalysisIfRequired();
        return false;
    }

    juce::StringArray names;

    for (const auto& source : missing)
        names.add (source->getName());

    const auto one = missing.size() == 1;
    const auto title = juce::translate (one ? missingTitle : missingSeveralTitle);
    // The names go between two translated halves, for example "Drums, Keys" for two missing
    // libraries.
    const auto message = juce::translate (one ? missingBefore : missingSeveralBefore) + names.joinIntoString (", ")
                         + juce::translate (one ? missingAfter : missingSeveralAfter);

    if (auto* dialogs = controller.getLibraryDialogs())
    {
        const std::weak_ptr<bool> weakAlive (alive);
        // Both callbacks hold their own copy of the list, which keeps the sources alive until the
        // user answers.
        dialogs->showMissingLibraries (title, message,
            [this, weakAlive, missing] (bool keep)
            {
                if (auto a = weakAlive.lock(); a != nullptr && *a)
                    keepOrRemove (missing, keep);
            },
            [this, weakAlive, missing]
            {
                if (auto a = weakAlive.lock(); a != nullptr && *a)
                    locateAndRefresh (missing);
            });
    }

    return true;
}

// Applies one answer to all the missing libraries, then finishes the refresh that was waiting for
// it. A false from removeSource or runRefreshJob ends the method at once.
void LibraryActions::keepOrRemove (const std::vector<LibraryState::SourcePtr>& sources, bool keep)
{
    controller.stopAnalysis();

    for (const auto& source : sources)
    {
        if (keep)
            markKeepMissing (*source);
        else if (! removeSource (source->getId()))
            return;
    }

    if (services.library.isRefreshInProgress() && ! runRefreshJob())
        return;

    startAutoSync();
    controller.runAnalysisIfRequired();
}

// Expects at least one source; checkMissingLibraries asks only when its list is not empty. A
// single library goes straight to the chooser, while several are asked about one by one.
void LibraryActions::locateAndRefresh (const std::vector<LibraryState::SourcePtr>& sources)
{
    if (sources.size() > 1)
    {
        askToLocateMissingLibrary (sources);
        return;
    }

    if (! locateLibrary (*sources.front()))
        return;

    controller.reloadSelectedSample();
    controller.rerunSearch (true);

    if (services.library.isRefreshInProgress())
        runRefreshJob();
}

void LibraryActions::markKeepMissing (FileSource& source)
{
    services.log.log ("LibraryActions::Marking file source as Keep Missing");
    // Adds the bit to the present status, so the other bits are stored unchanged.
    services.data.sources().setSourceStatus (source.getId(), source.getStatus() | SourceStatus::KeepMissing);
}

void LibraryActions::askToLocateMissingLibrary (std::vector<LibraryState::SourcePtr> sources)
{
    if (sources.empty())
        return;

    // Works from the back of its own copy of the list, each answer opening the next question: A,
    // B, C are asked as C, B, A. The reload, search and refresh wait until the last one is done.
    const auto source = sources.back();
    sources.pop_back();

    show (locateTitle, juce::translate (locateBody) + source->getName(), LibraryDialogs::okFlag, "Locate",
          [this, source, rest = std::move (sources)] (bool)
    {
        if (! locateLibrary (*source))
            return;

        if (! rest.empty())
        {
            askToLocateMissingLibrary (rest);
            return;
        }

        controller.reloadSelectedSample();
        controller.rerunSearch (true);
        startAutoSync();

        if (services.library.isRefreshInProgress())
            runRefreshJob();
    });
}

// False means only that this object has gone. A cancelled chooser, or no dialog host, marks the
// library as keep missing and still returns true, so callers go on.
bool LibraryActions::locateLibrary (FileSource& source)
{
    // Held across the chooser, which waits for the user: the library may drop it meanwhile.
    const auto held = services.library.getSource (source.getId());
    const std::weak_ptr<bool> stillHere (alive);
    auto* dialogs = controller.getLibraryDialogs();
    const auto chosen = dialogs != nullptr ? dialogs->chooseFolders (juce::translate (chooserTitle), chooserStart (false), false)
                                           : juce::Array<juce::File>();

    if (stillHere.expired())
        return false;

    if (chosen.isEmpty())
    {
        markKeepMissing (source);
    }
    else
    {
        const auto newRoot = chosen.getFirst();
        // The database call needs the old root as well as the new one, so it must come before
        // setPath replaces it.
        services.data.sources().setSourceBasePath (source.getId(), source.getRoot().getFullPathName(), newRoot.getFullPathName());
        source.setPath (newRoot);

        if (services.sync != nullptr)
            services.sync->startWatching (newRoot);
    }

    startAutoSync();
    return true;
}

// For locating a single library outside a refresh: the selected sample is loaded again and the
// search rerun, so both use the new root.
void LibraryActions::locateLibraryAndSearch (FileSource& source)
{
    if (! locateLibrary (source))
        return;

    controller.reloadSelectedSample();
    controller.rerunSearch (true);
}

} // namespace vexa
