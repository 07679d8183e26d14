#pragma once

#include "controller/ItemMenu.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace vexa
{

class AudioLibraryItem;
class FolderState;
class LibraryState;
class LocalDataService;
class LocalSearchService;
class MainLog;
class SampleListModel;
class VexaModel;

// Narrows one instance's search to a library, a folder with everything below
// it, or the folder of a sample; opens folders of the library tree; shows a
// sample's context menu and reveals files in the system file browser.
// Message thread.
class LocationFilterActions
{
public:
    using Reveal = std::function<void (const juce::File&)>;
    using MenuProvider = std::function<ItemMenu*()>;

    // reveal shows a file or folder in the system file browser; menus gives
    // the open editor's popup menu (null while none is open).
    LocationFilterActions (VexaModel& model, SampleListModel& list, LocalSearchService& search, LocalDataService& data,
                           LibraryState& library, MainLog& log, MenuProvider menus, Reveal reveal);

    void filterByLibrary (int sourceId, bool include, bool exclusive);
    void forceLocationFilter (int sourceId);
    // False, with the filter unchanged, for a folder that is no longer in the library.
    bool filterByFolder (const FolderState& folder);
    bool filterBySampleFolder (const AudioLibraryItem& sample);
    void toggleFolderOpen (FolderState& folder);

    void showSampleContextMenu (const std::shared_ptr<AudioLibraryItem>& sample);
    // The entries followed by "Show in folder" when asked; the chosen id, 0 when dismissed.
    int showItemMenu (std::vector<ItemMenu::Entry> entries, bool withShowInFolder);
    void revealSampleFile (const AudioLibraryItem& sample);
    void showSourceFolder (int sourceId);
    void revealSelectedSample();

    // The reveal of the product: the framework's, which opens the system file browser.
    static void revealInFileBrowser (const juce::File& file);

    static constexpr int showInFolderId = 1001;
    static constexpr int filterBySampleLibraryId = 1019;
    static constexpr int filterBySampleFolderId = 1020;
    static constexpr const char* showInFolderText = "Show in folder";
    static constexpr const char* filterBySampleLibraryText = "Filter by sample's library";
    static constexpr const char* filterBySampleFolderText = "Filter by sample's folder";
    static constexpr const char* locationsView = "LocationsView";

private:
    void beginFilterChange();
    void endFilterChange();

    VexaModel& model;
    SampleListModel& list;
    LocalSearchService& search;
    LocalDataService& data;
    LibraryState& library;
    MainLog& log;
    MenuProvider menus;
    Reveal reveal;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LocationFilterActions)
    JUCE_DECLARE_NON_COPYABLE (LocationFilterActions)
};

} // namespace vexa
