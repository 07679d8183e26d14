#pragma once

#include "state/LibraryState.h"
#include "ui/browser/SavedSearchDropdown.h"
#include "ui/browser/TypeAheadDropdown.h"
#include "ui/kit/XButton.h"
#include "ui/kit/ActionComponent.h"
#include "ui/kit/ClearContainer.h"
#include "ui/kit/Logo.h"
#include "ui/kit/MagnifyingGlass.h"

namespace vexa
{

class LocationFilterState;
class MultipleSelectionModel;
class SearchFilterState;

// The search bar across the top: magnifying glass, clear cross and logo, and
// the search field and saved-search list that open downwards. It covers the
// whole window for those lists and lets clicks on its empty area through to
// the views behind. Message thread.
class SearchView : public ActionComponent,
                   public juce::ChangeListener
{
public:
    SearchView();
    ~SearchView() override;

    void init() override;

    ClearContainer& getClearArea() noexcept { return clearArea; }
    MagnifyingGlass& getMagnifyingGlass() noexcept { return magnifyingGlass; }
    Logo& getLogo() noexcept { return logo; }
    TypeAheadDropdown& getSearchField() noexcept { return searchField; }
    SavedSearchDropdown& getSavedSearches() noexcept { return savedSearches; }

    static constexpr int barHeight = 54;
    const int top = 12, left = 63;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void updateLibraryState();
    void updateClearArea();

    Logo logo;
    SavedSearchDropdown savedSearches;
    TypeAheadDropdown searchField;
    MagnifyingGlass magnifyingGlass;
    ClearContainer clearArea;
    XButton* cross = nullptr;
    juce::SharedResourcePointer<LibraryState> library;
    SearchFilterState* searchFilter = nullptr;
    LocationFilterState* locationFilter = nullptr;
    MultipleSelectionModel* multiSelection = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchView)
};

} // namespace vexa
