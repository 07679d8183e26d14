#pragma once

#include "database/SavedSearchEntry.h"

#include <juce_core/juce_core.h>

namespace vexa
{

class AppActions;
class FavouritesModel;
class LocalDataService;
class LocalSearchService;
class MainLog;
class SampleListModel;
class SavedSearchModel;
class VexaModel;

// The operations of one instance that change what its sample list shows:
// the filter switches, clearing, the multi-selection views, sort and paging,
// the search text, saved searches and the left panel's pages. Each that
// changes the filter runs the search again: at once, or where SQL would take
// long, answered off the message thread and shown when it comes
// (LocalSearchService::findMatchingSamples). Message thread.
class SearchActions
{
public:
    SearchActions (AppActions& controller, VexaModel& model, SampleListModel& list, LocalSearchService& search,
                   LocalDataService& dataService, FavouritesModel& favourites, SavedSearchModel& savedSearches,
                   MainLog& log);

    // Filter switches
    void toggleShowFavourites();
    void showRecentFiles();
    void toggleHideDuplicates();
    void toggleSearchMode();
    void toggleShowNotDownloaded();
    // 0 loops and one-shots, 1 one-shots only, 2 loops only.
    void showLoopState (int loopState);

    // Clearing
    void clearSearch (bool alsoClearSelection);
    void removeLocationTag();
    void removeSamplePackTag();
    void clearFavourites();
    void clearMultiSelection();

    // Multi-selection views
    void toggleShowSelectedOnly();
    void selectResultRange (int firstRow, int lastRow);
    void selectAllResults();

    // Sort and paging. Without remember the search runs in the given order
    // once and the stored order stays as the user set it.
    void setSortOrder (int column, bool ascending, bool remember);
    void loadVisibleRows (int firstRow, int numRows);

    // Text and saved searches
    void setSearchText (const juce::String& text);
    void searchIgnoringText();
    void saveSearch (const juce::String& name);
    void replaceSavedSearch (const SavedSearchEntry& entry);
    void deleteSavedSearch (int id);
    void loadSavedSearch (int index);

    // Panels and help
    void showLocations();
    void showSettings();
    void showSavedSearches();
    void hideProductInfo();
    void setTagPanelContent (int tagType);
    void setQuickHelp (const juce::String& title, const juce::String& text);

    // Shows the result from the top, keeping the search text.
    void rerunSearch();

    // Above this many rows a result stays out of the message thread's way.
    static constexpr int largeResultRows = 1000;

    static constexpr const char* locationsView = "LocationsView";
    static constexpr const char* settingsView = "SettingsView";
    static constexpr const char* savedSearchView = "SavedSearchView";
    static constexpr const char* pleaseWaitTitle = "Please Wait";

private:
    void runSearch (int rowToInclude, bool clearText);

    AppActions& controller;
    VexaModel& model;
    SampleListModel& list;
    LocalSearchService& search;
    LocalDataService& dataService;
    FavouritesModel& favourites;
    SavedSearchModel& savedSearches;
    MainLog& log;

    JUCE_DECLARE_NON_COPYABLE (SearchActions)
};

} // namespace vexa
