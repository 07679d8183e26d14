/*
 * Keeps the search criteria in one value tree node and turns tag selections into stored text and
 * back. Text words and keys are stored as joined strings in two properties, while the other tags
 * live in the base class's list; getTags rebuilds tag objects from the strings through the tags
 * model. A favourites listener copies the size of that set into the node whenever the set reports
 * a change. Clearing drops the tag and result-mode criteria, and a reset first puts the values
 * bound here back to their defaults.
 */
#include "state/SearchFilterState.h"

namespace vexa
{

SearchFilterState::SearchFilterState (juce::ValueTree node, juce::UndoManager* undoManagerToUse, const ModelServices& services)
    : StateWithTagList (std::move (node), undoManagerToUse, services.tags),
      favouritesModel (services.favourites)
{
    searchText.referTo (state, Ids::searchText, undoManager, {});
    onlyShowFavouriteSounds.referTo (state, Ids::onlyShowFavouriteSounds, undoManager, false);
    showLoops.referTo (state, Ids::showLoops, undoManager, allSamples);
    anyFavouritesInLibrary.referTo (state, Ids::anyFavouritesInLibrary, undoManager, false);
    favouriteCount.referTo (state, Ids::favouriteCount, undoManager, 0);
    sortAscending.referTo (state, Ids::sortAscending, undoManager, true);
    sortColumn.referTo (state, Ids::sortColumn, undoManager, nameColumn);
    onlyShowMultiselected.referTo (state, Ids::onlyShowMultiselected, undoManager, false);
    searchMode.referTo (state, Ids::searchMode, undoManager, false);
    textTagList.referTo (state, Ids::textTagList, undoManager, {});
    keys.referTo (state, Ids::keys, undoManager, {});
    selectedSavedSearch.referTo (state, Ids::selectedSavedSearch, undoManager, noSavedSearch);
    showRecentFiles.referTo (state, Ids::showRecentFiles, undoManager, false);
    hideDuplicates.referTo (state, Ids::hideDuplicates, undoManager, false);
    onlyShowNotDownloaded.referTo (state, Ids::onlyShowNotDownloaded, undoManager, false);

    // Comes after the values are bound, since the callback writes to two of them.
    favouritesModel.addChangeListener (this);
}

SearchFilterState::~SearchFilterState()
{
    // The model is only referenced here and would otherwise keep a pointer to a destroyed
    // listener.
    favouritesModel.removeChangeListener (this);
}

void SearchFilterState::setFromTags (const std::vector<TagNode::Ptr>& tags)
{
    juce::StringArray words, keyNumbers;

    for (const auto& tag : tags)
    {
        if (tag == nullptr)
            continue;

        if (tag->isTextTag())
            words.add (tag->getName());
        else if (tag->isKeyTag())
            keyNumbers.add (juce::String (tag->getKey()));
    }

    // Words kick and snare are stored as kick*snare, keys 3 and 7 as 3,7; with no such tags the
    // string becomes empty, which drops the earlier choice.
    textTagList = words.joinIntoString (textTagSeparator);
    keys = keyNumbers.joinIntoString (keySeparator);
    setTags (tags);
}

std::vector<TagNode::Ptr> SearchFilterState::getTags (int kind) const
{
    std::vector<TagNode::Ptr> tags;

    const auto addTextTags = [&]
    {
        // An empty string gives no tokens, so no tag is made for it.
        for (const auto& word : juce::StringArray::fromTokens (textTagList.get(), textTagSeparator, {}))
            tags.push_back (tagsModel.getOrCreateTextTag (word));
    };

    const auto addKeyTags = [&]
    {
        // A number the model has no key tag for is left out.
        for (const auto& number : juce::StringArray::fromTokens (keys.get(), keySeparator, {}))
            if (auto tag = tagsModel.getKeyTag (number.getIntValue()))
                tags.push_back (std::move (tag));
    };

    switch (kind)
    {
        case TagNode::textTag:
            addTextTags();
            break;

        case TagNode::keyTag:
            addKeyTags();
            break;

        // These three kinds share the base class's list, and asking for any of them returns it
        // whole.
        case TagNode::standardTag:
        case TagNode::genreTag:
        case TagNode::labelTag:
            tags = StateWithTagList::getTags();
            break;

        case allTagKinds:
            tags = StateWithTagList::getTags();
            addTextTags();
            addKeyTags();
            break;

        default:
            break;
    }

    return tags;
}

void SearchFilterState::clear()
{
    textTagList.setValue ({}, undoManager);
    clearTags();
    keys.setValue ({}, undoManager);
    selectedSavedSearch = noSavedSearch;
    onlyShowMultiselected = false;
    onlyShowNotDownloaded = false;
    showRecentFiles = false;
    showLoops = allSamples;
}

void SearchFilterState::reset()
{
    resetToDefaults (searchText, onlyShowFavouriteSounds, showLoops, anyFavouritesInLibrary, favouriteCount,
                     sortAscending, sortColumn, onlyShowMultiselected, searchMode, textTagList, keys,
                     selectedSavedSearch, showRecentFiles, hideDuplicates, onlyShowNotDownloaded);
    // The tag list of the base class is not among the values above, so it is emptied here.
    clear();
    sendChangeMessage();
}

void SearchFilterState::clearKeys()
{
    keys.setValue ({}, undoManager);
}

void SearchFilterState::clearSelectedSavedSearch()
{
    selectedSavedSearch = noSavedSearch;
}

void SearchFilterState::toggleSearchMode()
{
    searchMode = ! searchMode.get();
}

void SearchFilterState::toggleNotDownloadedFilter()
{
    onlyShowNotDownloaded = ! onlyShowNotDownloaded.get();
}

void SearchFilterState::toggleMultiselectedFilter()
{
    onlyShowMultiselected = ! onlyShowMultiselected.get();
}

bool SearchFilterState::hasKeys() const
{
    return keys.get().isNotEmpty();
}

bool SearchFilterState::hasTextTags() const
{
    return textTagList.get().isNotEmpty();
}

bool SearchFilterState::hasTagFilter() const
{
    // The three kinds of tag are stored apart, so each store is asked.
    return hasTags() || hasTextTags() || hasKeys();
}

void SearchFilterState::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &favouritesModel)
        return;

    // Read once, so that the flag and the count agree: 3 favourites give true and 3, none gives
    // false and 0.
    const auto count = favouritesModel.size();
    anyFavouritesInLibrary = count != 0;
    favouriteCount = count;
}

} // namespace vexa
