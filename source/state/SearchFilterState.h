#pragma once

#include "state/FavouritesModel.h"
#include "state/ModelServices.h"
#include "state/StateWithTagList.h"

namespace vexa
{

// Every criterion of the sample search but the library locations (the
// SEARCH_FILTER node): typed text, selected tags, text words and keys, loop
// and favourites filters, sort, match mode, the saved search on show and the
// special result modes. Mirrors the size of the favourites set.
// Message thread only.
class SearchFilterState : public StateWithTagList,
                          public juce::ChangeListener
{
public:
    struct Ids : StateWithTagList::Ids
    {
        static inline const juce::Identifier SEARCH_FILTER { "SEARCH_FILTER" };
        static inline const juce::Identifier searchText { "searchText" };
        static inline const juce::Identifier onlyShowFavouriteSounds { "onlyShowFavouriteSounds" };
        static inline const juce::Identifier showLoops { "showLoops" };
        static inline const juce::Identifier anyFavouritesInLibrary { "anyFavouritesInLibrary" };
        static inline const juce::Identifier favouriteCount { "favouriteCount" };
        static inline const juce::Identifier sortAscending { "sortAscending" };
        static inline const juce::Identifier sortColumn { "sortColumn" };
        static inline const juce::Identifier onlyShowMultiselected { "onlyShowMultiselected" };
        static inline const juce::Identifier searchMode { "searchMode" };
        static inline const juce::Identifier textTagList { "textTagList" };
        static inline const juce::Identifier keys { "keys" };
        static inline const juce::Identifier selectedSavedSearch { "selectedSavedSearch" };
        static inline const juce::Identifier showRecentFiles { "showRecentFiles" };
        static inline const juce::Identifier hideDuplicates { "hideDuplicates" };
        static inline const juce::Identifier onlyShowNotDownloaded { "onlyShowNotDownloaded" };
    };

    // showLoops values
    enum LoopFilter
    {
        allSamples = 0,
        oneShotsOnly = 1,
        loopsOnly = 2
    };

    static constexpr int nameColumn = 8;
    static constexpr int noSavedSearch = -1;
    // getTags with this kind returns the id tags, then text words, then keys.
    static constexpr int allTagKinds = 32768;
    static constexpr const char* textTagSeparator = "*";
    static constexpr const char* keySeparator = ",";

    SearchFilterState (juce::ValueTree node, juce::UndoManager* undoManagerToUse, const ModelServices& services);
    ~SearchFilterState() override;

    juce::CachedValue<juce::String> searchText;
    juce::CachedValue<bool> onlyShowFavouriteSounds;
    juce::CachedValue<int> showLoops;
    juce::CachedValue<bool> anyFavouritesInLibrary;
    juce::CachedValue<int> favouriteCount;
    juce::CachedValue<bool> sortAscending;
    juce::CachedValue<int> sortColumn;
    juce::CachedValue<bool> onlyShowMultiselected;
    juce::CachedValue<bool> searchMode;
    juce::CachedValue<juce::String> textTagList;
    juce::CachedValue<juce::String> keys;
    juce::CachedValue<int> selectedSavedSearch;
    juce::CachedValue<bool> showRecentFiles;
    juce::CachedValue<bool> hideDuplicates;
    juce::CachedValue<bool> onlyShowNotDownloaded;

    void setFromTags (const std::vector<TagNode::Ptr>& tags);
    std::vector<TagNode::Ptr> getTags (int kind) const;
    using StateWithTagList::getTags;

    // Drops the selected tags, words, keys, saved search and result modes;
    // the text, favourites filter, sort, match mode and duplicates stay.
    void clear();
    void reset();
    void clearKeys();
    void clearSelectedSavedSearch();
    void toggleSearchMode();
    void toggleNotDownloadedFilter();
    void toggleMultiselectedFilter();
    bool hasKeys() const;
    bool hasTextTags() const;
    bool hasTagFilter() const;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    FavouritesModel& favouritesModel;
};

} // namespace vexa
