#pragma once

#include "state/FileIdSet.h"

#include <juce_core/juce_core.h>

namespace vexa
{

struct SearchQuery;

// The database table that mirrors a large multi-selection's ids, so that
// searches can join it instead of listing the ids. The selection model
// writes it through this; the database side implements it.
class SelectionTable
{
public:
    // A table's name is the prefix and 32 lower-case hexadecimal digits,
    // made by the program; no other name is ever written into SQL.
    static constexpr const char* namePrefix = "temp_";
    static constexpr int nameDigits = 32;

    virtual ~SelectionTable() = default;

    // Each returns false when the table could not be written (the failure is
    // logged by the implementation).
    virtual bool writeIds (const juce::String& tableName, const FileIdSet& ids) = 0;
    virtual bool removeId (const juce::String& tableName, int fileId) = 0;
    virtual bool fillFromQuery (const juce::String& tableName, const SearchQuery& query) = 0;
};

} // namespace vexa
