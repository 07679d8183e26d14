#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// One saved search: its row id and name, and the search-filter and
// location-filter nodes as XML text. A plain value; id -1 marks a missing entry.
struct SavedSearchEntry
{
    static constexpr int missingId = -1;

    int id = missingId;
    juce::String name;
    juce::String searchStateXml;
    juce::String locationStateXml;

    bool isValid() const noexcept { return id != missingId; }
};

} // namespace vexa
