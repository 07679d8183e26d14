#pragma once

#include "state/SearchQuery.h"
#include "state/SelectionTable.h"

namespace vexa::test
{

// A selection table that only remembers what it was asked to hold.
class RecordingSelectionTable : public SelectionTable
{
public:
    bool writeIds (const juce::String&, const FileIdSet& idsToWrite) override
    {
        ++writes;
        ids = idsToWrite;
        return true;
    }

    bool removeId (const juce::String&, int fileId) override { return ids.erase (fileId); }

    bool fillFromQuery (const juce::String&, const SearchQuery&) override
    {
        ++fills;
        return true;
    }

    FileIdSet ids;
    int writes = 0;
    int fills = 0;
};

} // namespace vexa::test
