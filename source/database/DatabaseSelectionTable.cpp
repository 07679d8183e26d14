/*
 * Forwards each call to the writer's selection tables, fetched anew from the data service every
 * time, and returns their answer unchanged; the service must outlive this object.
 */
#include "database/DatabaseSelectionTable.h"

#include "database/LocalDataService.h"

namespace vexa
{

bool DatabaseSelectionTable::writeIds (const juce::String& tableName, const FileIdSet& ids)
{
    return dataService.selectionTables().writeIds (tableName, ids);
}

bool DatabaseSelectionTable::removeId (const juce::String& tableName, int fileId)
{
    return dataService.selectionTables().removeId (tableName, fileId);
}

bool DatabaseSelectionTable::fillFromQuery (const juce::String& tableName, const SearchQuery& query)
{
    return dataService.selectionTables().fillFromQuery (tableName, query);
}

} // namespace vexa
