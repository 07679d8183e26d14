#pragma once

#include "state/SelectionTable.h"

namespace vexa
{

class LocalDataService;

// The selection's table kept by the process-wide writer. Any thread the
// writer allows; every call is serialised by it.
class DatabaseSelectionTable : public SelectionTable
{
public:
    explicit DatabaseSelectionTable (LocalDataService& writer) : dataService (writer) {}

    bool writeIds (const juce::String& tableName, const FileIdSet& ids) override;
    bool removeId (const juce::String& tableName, int fileId) override;
    bool fillFromQuery (const juce::String& tableName, const SearchQuery& query) override;

private:
    LocalDataService& dataService;

    JUCE_DECLARE_NON_COPYABLE (DatabaseSelectionTable)
};

} // namespace vexa
