/*
 * Turns a user's command into a change of the instance's filter, selection, saved-search or layout
 * state and, where the listed rows depend on it, into a new search. The filter state is written
 * first; rerunSearch then resets the list cursor and calls runSearch, which asks the search
 * service for rows only while it is open. No filter values are passed along, so the state must be
 * complete before that call. A sort order can be lent to a single search and put back afterwards,
 * and showing a large selection may run its search inside a job.
 */
#include "controller/SearchActions.h"

#include "controller/AppActions.h"
#include "database/LocalDataService.h"
#include "database/LocalSearchService.h"
#include "database/SavedSearchModel.h"
#include "platform/MainLog.h"
#include "state/FavouritesModel.h"
#include "state/LayoutState.h"
#include "state/LocationFilterState.h"
#include "state/MultipleSelectionModel.h"
#include "state/SampleListModel.h"
#include "state/SearchFilterState.h"
#include "state/VexaModel.h"

#include <juce_events/juce_events.h>

namespace vexa
{

SearchActions::SearchActions (AppActions& c, VexaModel& m, SampleListModel& l, LocalSearchService& s,
                              LocalDataService& d, FavouritesModel& f, SavedSearchModel& saved, MainLog& lg)
    : controller (c), model (m), list (l), search (s), dataService (d), favourites (f), savedSearches (saved), log (lg)
{
}

//==============================================================================
void SearchActions::runSearch (int rowToInclude, bool clearText)
{
    // Failures are logged by the search, which keeps the previous result.
    if (search.isOpen())
        search.findMatchingSamples (rowToInclude, true, clearText);
}

// The usual last step after a filter change. While the search is not open this only resets the
// cursor; the changed filter stays in the state.
void SearchActions::rerunSearch()
{
    // Reset before the search, so that the new result is asked for from row 0 and not from a
    // position in the old one.
    list.resetCursor();
    runSearch (0, false);
}

//==============================================================================
void SearchActions::toggleShowFavourites()
{
    log.log ("AppActions::toggleShowFavourites");
    // Switched off on each call, whichever way the favourites filter is about to turn, so the
    // recent-files view never stays on beside it.
    model.getSearchFilterState()->showRecentFiles = false;
    model.toggleOnlyShowFavourites();
    rerunSearch();
}

void SearchActions::showRecentFiles()
{
    log.log ("AppActions::showRecentFiles");
    auto& filter = *model.getSearchFilterState();
    // A toggle despite the name: a second call leaves the recent-files view again. The favourites
    // filter is not touched here.
    filter.showRecentFiles = ! filter.showRecentFiles.get();
    rerunSearch();
}

void SearchActions::toggleHideDuplicates()
{
    log.log ("AppActions::toggleHideDuplicates");
    auto& filter = *model.getSearchFilterState();
    filter.hideDuplicates = ! filter.hideDuplicates.get();
    filter.sendChangeMessage();
    rerunSearch();
}

void SearchActions::toggleSearchMode()
{
    auto& filter = *model.getSearchFilterState();
    filter.toggleSearchMode();
    filter.sendChangeMessage();
    rerunSearch();
}

void SearchActions::toggleShowNotDownloaded()
{
    model.getSearchFilterState()->toggleNotDownloadedFilter();
    rerunSearch();
}

void SearchActions::showLoopState (int loopState)
{
    log.log ("AppActions::showLoopState " + juce::String (loopState));
    // Out-of-range values are clamped, not refused: 5 ends as loopsOnly and -1 as allSamples. The
    // log line above still shows the value as it was passed.
    model.logLoopState (juce::jlimit ((int) SearchFilterState::allSamples, (int) SearchFilterState::loopsOnly, loopState));
    rerunSearch();
}

//==============================================================================
void SearchActions::clearSearch (bool alsoClearSelection)
{
    // With no search to clear, the command falls through to the multi-selection, whatever
    // alsoClearSelection says. Clearing twice with false thus drops the search first and the
    // selection second. No search runs on this path unless the multi-selected filter was on.
    if (model.isSearchEmpty())
    {
        clearMultiSelection();
        return;
    }

    model.clearSearch();
    rerunSearch();

    // Comes after the rerun and can start a second search, if the list is still limited to the
    // multi-selected samples.
    if (alsoClearSelection)
        clearMultiSelection();
}

void SearchActions::removeLocationTag()
{
    log.log ("AppActions::removeLocationTag");
    model.getLocationFilterState()->clearLocationFilter();
    rerunSearch();
}

void SearchActions::removeSamplePackTag()
{
    log.log ("AppActions::removeSamplePackTag");
    // The product info panel is closed along with the filter; otherwise this does the same as
    // removeLocationTag.
    hideProductInfo();
    model.getLocationFilterState()->clearLocationFilter();
    rerunSearch();
}

void SearchActions::clearFavourites()
{
    // Favourites are held in the database and in the model, so both are emptied; clearing one
    // alone would leave them disagreeing.
    dataService.favourites().clearFavourites();
    favourites.clear();

    auto& filter = *model.getSearchFilterState();

    // The rows depend on favourites only while this filter is on. It is switched off before the
    // rerun, since a list limited to favourites would have nothing left to show.
    if (filter.onlyShowFavouriteSounds.get())
    {
        filter.onlyShowFavouriteSounds = false;
        rerunSearch();
    }
}

void SearchActions::clearMultiSelection()
{
    model.getMultipleSelectionModel()->clear();

    auto& filter = *model.getSearchFilterState();

    // Same pattern as in clearFavourites: the filter goes off with the selection it relied on, and
    // without the filter no search is needed.
    if (filter.onlyShowMultiselected.get())
    {
        filter.onlyShowMultiselected = false;
        rerunSearch();
    }
}

//==============================================================================
void SearchActions::toggleShowSelectedOnly()
{
    auto& filter = *model.getSearchFilterState();
    filter.toggleMultiselectedFilter();

    const auto& selection = *model.getMultipleSelectionModel();
    // Decided after the toggle but on the size of the result shown before it. With 1000 rows the
    // search runs directly; with 1001 it goes to a job, provided the filter has just been switched
    // on and the selection's table is out of date. Switching the filter off is never large.
    const bool large = list.getTotalSize() > largeResultRows && filter.onlyShowMultiselected.get()
                       && selection.needsTableSync();

    if (! large)
    {
        rerunSearch();
        return;
    }

    // The job holds the message-manager lock for the whole search, so models
    // and views are never touched from two threads at once.
    controller.runLongRunningAction (pleaseWaitTitle, false, false, [this] (LongRunningAction&)
    {
        // Given the job's thread, the lock stops waiting when that thread is told to exit. It then
        // counts as not gained and the search is skipped, while the filter stays toggled.
        const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

        if (lock.lockWasGained())
            rerunSearch();
    });
}

void SearchActions::selectResultRange (int firstRow, int lastRow)
{
    if (! search.isOpen())
        return;

    // The rows are those shown, even while a newer search's answer is out.
    // The query may read a large selection from its table: bring it up to date first.
    const auto query = search.getShownQuery();
    // The same query object goes to the sync and to the selection below, so both work on one
    // result. The sync has to come first.
    model.getMultipleSelectionModel()->syncTempTableFor (query);
    search.selectMatchingIds (query, false, false, firstRow, lastRow);
}

void SearchActions::selectAllResults()
{
    if (! search.isOpen())
        return;

    search.selectAllMatching();

    // The selection's table is written when a search reads it (showing the
    // selection only), not here: most selections are edited, never listed.
    if (list.getTotalSize() > largeResultRows)
        model.getMultipleSelectionModel()->syncTempTableFor (search.getShownQuery());
}

//==============================================================================
void SearchActions::setSortOrder (int column, bool ascending, bool remember)
{
    auto& filter = *model.getSearchFilterState();
    // Kept for the end of the method, where they are put back unless the new order is to be
    // remembered.
    const int storedColumn = filter.sortColumn.get();
    const bool storedAscending = filter.sortAscending.get();

    // The search takes no order as an argument, so even a one-time order has to pass through the
    // filter.
    filter.sortAscending = ascending;
    filter.sortColumn = column;

    if (model.isShowingRecentFiles())
    {
        // Any sort request turns the recent-files list round, without a query.
        log.log ("AppActions:: setSortOrder : reversing library items order in memory.");
        // The requested column and direction play no part here: asking for the same order twice
        // turns the list round twice.
        list.reverseWindow();
        list.sendChangeMessage();
    }
    else
    {
        rerunSearch();
    }

    if (remember)
    {
        list.sendChangeMessage();
        return;
    }

    // The borrowed order is undone once the search has been started. With column 2 ascending
    // stored, a call for column 5 descending without remember searches by 5 and leaves 2 ascending
    // in the filter.
    filter.sortColumn = storedColumn;
    filter.sortAscending = storedAscending;
}

void SearchActions::loadVisibleRows (int firstRow, int numRows)
{
    if (controller.getModals() == nullptr || ! search.isOpen())
        return;

    // Unchanged windows and windows inside the loaded one need no query.
    search.loadWindow (firstRow, numRows);
}

//==============================================================================
void SearchActions::setSearchText (const juce::String& text)
{
    model.setSearchText (text);
    rerunSearch();
}

void SearchActions::searchIgnoringText()
{
    // The same steps as rerunSearch, except that clearText is true in the call to the search
    // service.
    list.resetCursor();
    runSearch (0, true);
}

void SearchActions::saveSearch (const juce::String& name)
{
    log.log ("AppActions:: saveSearch");
    // Filter and location are stored as two separate XML texts, which loadSavedSearch parses and
    // checks one by one.
    dataService.savedSearches().add (name, model.getSearchFilterState()->toXmlString(),
                                     model.getLocationFilterState()->toXmlString());
}

void SearchActions::replaceSavedSearch (const SavedSearchEntry& entry)
{
    log.log ("AppActions:: replaceSavedSearch id " + juce::String (entry.id));
    // The entry is written as given; the current filter is not read, so the caller must have
    // filled in the states to be stored.
    dataService.savedSearches().update (entry);
}

void SearchActions::deleteSavedSearch (int id)
{
    log.log ("AppActions:: deleteSavedSearch id " + juce::String (id));
    // Takes the database id, whereas loadSavedSearch takes a position in the saved-search model.
    dataService.savedSearches().remove (id);
}

void SearchActions::loadSavedSearch (int index)
{
    // Checked before anything is cleared, so an index without a valid entry leaves the current
    // search as it is.
    const auto entry = savedSearches.getSearch (index);

    if (! entry.isValid())
        return;

    // Starts from an empty search, so that a part missing from the stored text does not keep its
    // old value. This already runs a search of its own when there was something to clear.
    clearSearch (false);

    auto& filter = *model.getSearchFilterState();
    auto& location = *model.getLocationFilterState();

    // Stored text: only a node of the right kind is copied in.
    const auto searchTree = juce::ValueTree::fromXml (entry.searchStateXml);

    // Text that does not parse gives an invalid tree, which has no type and fails this test too.
    // The load then goes on with the cleared state.
    if (searchTree.hasType (SearchFilterState::Ids::SEARCH_FILTER))
        filter.assign (searchTree);
    else
        log.log ("AppActions:: saved search " + juce::String (entry.id) + " has no usable search state");

    const auto locationTree = juce::ValueTree::fromXml (entry.locationStateXml);

    if (locationTree.hasType (LocationFilterState::Ids::LOCATION_FILTER))
        location.assign (locationTree);

    // The search tags were emptied by the clear above.
    for (const auto& tag : filter.getTags (SearchFilterState::allTagKinds))
        model.toggleSearchTag (tag, true);

    // Set before the search in place of the reset in rerunSearch, which is why runSearch is called
    // directly.
    list.setCursorToCurrentRow();
    runSearch (0, false);

    // Removed first, so its listeners hear of it even when the same search is loaded again.
    filter.getState().removeProperty (SearchFilterState::Ids::selectedSavedSearch, filter.getUndoManager());
    filter.selectedSavedSearch = index;
}

//==============================================================================
void SearchActions::showLocations()
{
    log.log ("AppActions::showLocations");
    model.getLayoutState()->setLeftPanelContent (locationsView);
}

void SearchActions::showSettings()
{
    log.log ("AppActions::showSettings");
    model.getLayoutState()->setLeftPanelContent (settingsView);
}

void SearchActions::showSavedSearches()
{
    log.log ("AppActions::showSavedSearches");
    model.getLayoutState()->setLeftPanelContent (savedSearchView);
}

void SearchActions::hideProductInfo()
{
    log.log ("AppActions::hideProductInfo");
    model.getLayoutState()->showProductInfo = false;
}

void SearchActions::setTagPanelContent (int tagType)
{
    auto& layout = *model.getLayoutState();
    // The number is cast without a range check, so callers must pass a value of TagNode::TagType.
    const auto type = static_cast<TagNode::TagType> (tagType);

    // A property never written reads as its default. Comparing values alone would then skip the
    // write when the default is asked for, and the choice would not be stored.
    if (! layout.getState().hasProperty (LayoutState::Ids::tagPanelContent) || layout.tagPanelContent.get() != type)
        layout.tagPanelContent = type;

    // Sent even when the content is unchanged, so listeners hear of each request.
    layout.sendChangeMessage();
}

void SearchActions::setQuickHelp (const juce::String& title, const juce::String& text)
{
    model.getLayoutState()->setHelp (title, text);
}

} // namespace vexa
