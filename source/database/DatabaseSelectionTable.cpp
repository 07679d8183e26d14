#include "database/DatabaseSelectionTable.h"

#include "database/LocalDataService.h"

namespace vexa
{

bool DatabaseSelectionTable::writeIds (const juce::String& tableName, const std::set<int>& ids)
{
    return dataService.writeTempIdTable (tableName, ids);
}

bool DatabaseSelectionTable::removeId (const juce::String& tableName, int fileId)
{
    return dataService.removeTempTableId (tableName, fileId);
}

bool DatabaseSelectionTable::fillFromQuery (const juce::String& tableName, const SearchQuery& query)
{
    return dataService.fillTempTableFromQuery (tableName, query);
}

} // namespace vexa
