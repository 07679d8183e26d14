/*
 * Applies library and folder filters to one instance's search, shows a sample's context menu and
 * reveals files in the system file browser. Each filter change is bracketed by beginFilterChange
 * and endFilterChange: the location state must be complete between the two, because the closing
 * call runs the query on it. A folder filter does its lookups before the bracket, so a failed
 * lookup leaves the old filter in place. Menu choices come back as ids and lead into the same
 * filter methods that can be called directly.
 */
#include "controller/LocationFilterActions.h"

#include "database/LocalDataService.h"
#include "database/LocalSearchService.h"
#include "platform/MainLog.h"
#include "state/AudioLibraryItem.h"
#include "state/FileSource.h"
#include "state/FolderState.h"
#include "state/LayoutState.h"
#include "state/LibraryState.h"
#include "state/LibraryTreeState.h"
#include "state/LocationFilterState.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/VexaModel.h"

#include <stdexcept>

namespace vexa
{

LocationFilterActions::LocationFilterActions (VexaModel& m, SampleListModel& l, LocalSearchService& s,
                                              LocalDataService& d, LibraryState& lib, MainLog& lg,
                                              MenuProvider menuProvider, Reveal revealToUse)
    : model (m), list (l), search (s), data (d), library (lib), log (lg),
      menus (std::move (menuProvider)), reveal (std::move (revealToUse))
{
}

void LocationFilterActions::revealInFileBrowser (const juce::File& file)
{
    file.revealToUser();
}

//==============================================================================
// A location filter replaces a recent-files list and a loaded saved search.
void LocationFilterActions::beginFilterChange()
{
    model.getSearchFilterState()->showRecentFiles = false;
}

// Reruns the search on the new location state. While the search is closed the query is skipped,
// but the state stays changed and the saved search is still deselected.
void LocationFilterActions::endFilterChange()
{
    if (search.isOpen())
    {
        // The cursor goes back first, since its position belongs to the previous result list; the
        // new query then starts at offset 0.
        list.resetCursor();
        search.getMatchingSamples (0, true, false);
    }

    auto& filter = *model.getSearchFilterState();
    filter.getState().removeProperty (SearchFilterState::Ids::selectedSavedSearch, filter.getUndoManager());
}

// Sets the library part first, then drops any folder and pack selection, so that neither narrows
// the library's samples further. The query runs once, after all three changes.
void LocationFilterActions::filterByLibrary (int sourceId, bool include, bool exclusive)
{
    beginFilterChange();
    auto& location = *model.getLocationFilterState();
    location.setLibraryIncluded (sourceId, include, exclusive);
    location.clearFolderSelection();
    location.clearPackSelection();
    endFilterChange();
}

void LocationFilterActions::forceLocationFilter (int sourceId)
{
    beginFilterChange();
    auto& location = *model.getLocationFilterState();
    location.clearFolderSelection();
    location.clearPackSelection();
    location.setForceFilter (sourceId);
    endFilterChange();
}

// Resolves the folder completely, then changes the filter. An empty ancestor list throws to the
// caller, while a vanished folder, a failed database read or an unknown library is logged and
// gives false.
bool LocationFilterActions::filterByFolder (const FolderState& folder)
{
    const auto idsToRoot = folder.getAncestorIds();

    if (idsToRoot.empty())
        throw std::runtime_error (("Ids to root from folder state " + folder.getFolderName() + " is empty").toStdString());

    // A folder removed since the tree showed it would filter to nothing: the filter stays as it was.
    std::vector<int> descendants;

    try
    {
        // The id is tested first, so an id of 0 or below is refused without asking the database.
        if (folder.getFolderId() <= 0 || ! data.getFolderPath (folder.getFolderId()).has_value())
        {
            log.log ("AppActions:: Folder not found : " + folder.getFolderName());
            return false;
        }

        descendants = folder.getDescendantIdsFromDatabase();
    }
    catch (const std::exception& e)
    {
        log.log ("AppActions:: Could not read the folders below " + folder.getFolderName() + " : " + juce::String (e.what()));
        return false;
    }

    // The ancestor ids run from the folder up to its root, so the last one identifies the library:
    // with ids 42, 17, 3 the library whose root folder is 3 is looked up.
    const auto source = library.findSourceByRootFolderId (idsToRoot.back());

    if (source == nullptr)
    {
        log.log ("AppActions:: No library holds the folder " + folder.getFolderName());
        return false;
    }

    beginFilterChange();
    auto& location = *model.getLocationFilterState();

    // Only while the locations view fills the left panel does choosing a folder drop an active
    // pack filter; with other content there, the pack selection is not cleared here.
    if (model.getLayoutState()->leftPanelContent.get() == locationsView && location.isPackFilterActive())
        location.clearPackSelection();

    location.selectFolder (folder.getFolderName(), source->getId(), descendants, idsToRoot);
    endFilterChange();
    return true;
}

// Finds the folder from the path of the sample's parent directory. The try block also covers
// filterByFolder, so its exception for an empty ancestor list ends here as a log line and false.
bool LocationFilterActions::filterBySampleFolder (const AudioLibraryItem& sample)
{
    auto* tree = model.getLibraryTreeState();

    if (tree == nullptr)
        return false;

    try
    {
        const auto folder = tree->findFolderByPath (sample.getFile().getParentDirectory().getFullPathName());
        return filterByFolder (folder);
    }
    catch (const std::exception& e)
    {
        log.log ("AppActions:: Folder not found : " + juce::String (e.what()));
        return false;
    }
}

// Flips the open flag and loads subfolders on demand. A closed folder with no children in memory
// opens and is then read; one that already holds 12 opens without a read. If the read fails, the
// folder stays marked open and the error is logged.
void LocationFilterActions::toggleFolderOpen (FolderState& folder)
{
    const auto wasOpen = folder.isOpen();
    folder.getState().setProperty (FolderState::Ids::folderOpen, ! wasOpen, folder.getUndoManager());

    if (wasOpen || ! folder.getChildren().empty())
        return;

    try
    {
        if (auto* tree = model.getLibraryTreeState())
            tree->loadChildren (folder);
    }
    catch (const std::exception& e)
    {
        log.log ("AppActions:: Could not read the folders below " + folder.getFolderName() + " : " + juce::String (e.what()));
    }
}

//==============================================================================
void LocationFilterActions::showSampleContextMenu (const std::shared_ptr<AudioLibraryItem>& sample)
{
    if (sample == nullptr)
        return;

    std::vector<ItemMenu::Entry> entries;

    // With a single library this filter would not narrow anything, so the entry needs at least
    // two.
    if (library.getSources().size() >= 2)
        entries.push_back ({ filterBySampleLibraryId, juce::translate (filterBySampleLibraryText) });

    entries.push_back ({ filterBySampleFolderId, juce::translate (filterBySampleFolderText) });

    // The menu waits for the user while the message loop runs: the controller,
    // these actions and the view that passed the sample may all go meanwhile.
    const auto item = sample;
    const juce::WeakReference<LocationFilterActions> stillHere (this);
    // Remote samples get no "Show in folder" entry. The item is a shared pointer copied from the
    // caller's reference, which keeps the sample alive until the choice has been handled.
    const auto chosen = showItemMenu (std::move (entries), item->getDownloadStatus() != DownloadStatus::remote);

    // This test must come before any use of a member, since every case below reaches into this
    // object.
    if (stillHere == nullptr)
        return;

    switch (chosen)
    {
        case showInFolderId:          revealSampleFile (*item); break;
        // Included and exclusive: the sample's own library is requested as the sole one.
        case filterBySampleLibraryId: filterByLibrary (item->getSourceId(), true, true); break;
        case filterBySampleFolderId:  filterBySampleFolder (*item); break;
        default:                      break;
    }
}

// Appends the optional entry last, after the caller's. A missing menu provider or a closed editor
// gives 0, the same as a dismissed menu, so callers need no separate case for it.
int LocationFilterActions::showItemMenu (std::vector<ItemMenu::Entry> entries, bool withShowInFolder)
{
    if (withShowInFolder)
        entries.push_back ({ showInFolderId, juce::translate (showInFolderText) });

    auto* menu = menus != nullptr ? menus() : nullptr;
    return menu != nullptr ? menu->show (entries) : 0;
}

void LocationFilterActions::revealSampleFile (const AudioLibraryItem& sample)
{
    // Calling an empty std::function would throw, so without a reveal callback the request is
    // dropped.
    if (reveal != nullptr)
        reveal (sample.getFile());
}

void LocationFilterActions::showSourceFolder (int sourceId)
{
    // The root lookup may throw; the failure is logged and nothing is revealed.
    try
    {
        const auto root = library.getSourceRoot (sourceId);

        if (reveal != nullptr)
            reveal (root);
    }
    catch (const std::exception& e)
    {
        log.log ("AppActions::showSourceFolder exception: " + juce::String (e.what()));
    }
}

void LocationFilterActions::revealSelectedSample()
{
    if (const auto item = model.getSelectedItem())
        revealSampleFile (*item);
}

} // namespace vexa
