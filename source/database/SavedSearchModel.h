#pragma once

#include "database/SavedSearchEntry.h"

#include <juce_events/juce_events.h>

#include <vector>

namespace vexa
{

// The user's saved searches as the process knows them, in table order.
// Process-wide through juce::SharedResourcePointer; only the database writer
// changes it, after the change is stored. Message thread only.
class SavedSearchModel : public juce::ChangeBroadcaster
{
public:
    SavedSearchModel() = default;
    ~SavedSearchModel() override = default;

    // A copy of the entry at that list index; an entry with id -1 and empty
    // texts when there is none.
    SavedSearchEntry getSearch (int index) const;

    int getNumSearches() const noexcept { return (int) entries.size(); }
    const std::vector<SavedSearchEntry>& getSearches() const noexcept { return entries; }

    void addSearch (int id, const juce::String& name, const juce::String& searchXml, const juce::String& locationXml);

    // Replaces name and both texts of the first entry with the entry's id; does
    // nothing when no entry has that id.
    void updateSearch (const SavedSearchEntry& entry);

    // Removes the first entry with that id, keeping the others' order.
    void removeSearch (int id);

    // Removes every entry without a change message.
    void clear();

private:
    std::vector<SavedSearchEntry> entries;

    JUCE_DECLARE_NON_COPYABLE (SavedSearchModel)
};

} // namespace vexa
