#pragma once

#include "state/SearchQuery.h"
#include "state/SelectionTable.h"

#include <set>

namespace vexa::test
{

// A selection table that only remembers what it was asked to hold.
class RecordingSelectionTable : public SelectionTable
{
public:
    bool writeIds (const juce::String&, const std::set<int>& idsToWrite) override
    {
        ++writes;
        ids = idsToWrite;
        return true;
    }

    bool removeId (const juce::String&, int fileId) override { return ids.erase (fileId) == 1; }

    bool fillFromQuery (const juce::String&, const SearchQuery&) override
    {
        ++fills;
        return true;
    }

    std::set<int> ids;
    int writes = 0;
    int fills = 0;
};

} // namespace vexa::test
