#pragma once

#include "ui/kit/EmbeddedFonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vexa
{

// The title band of the saved-search panel: "SAVE CURRENT SEARCH" above the
// name field while a search is active, "SAVED SEARCHES" above the list while
// there are any. Message thread.
class SavedSearchHeader : public juce::Component
{
public:
    SavedSearchHeader();

    void setHasSavedSearches (bool has);
    void setSearchActive (bool active);
    bool hasSavedSearches() const noexcept { return showTitle; }
    bool isSearchActive() const noexcept { return searchActive; }

    void paint (juce::Graphics&) override;

private:
    bool showTitle = false, searchActive = false;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavedSearchHeader)
};

} // namespace vexa
