#pragma once

#include "database/SearchIndexData.h"
#include "database/SearchPageRow.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <vector>

namespace vexa
{

// Reads the rows of a search's page: from the index, by file id, or from the
// page query's statement. Message thread (the search connection's thread).
class SearchPageRows
{
public:
    // The rows of these files, in the order given, with their tags in table
    // order: the same columns as the sample query's, from the index; only
    // what it doesn't hold of a file (links, an unusual hash, rare settings)
    // is read on the connection, by id. Errors reach the caller.
    static SearchPageRowList fromIndex (SQLite::Database& connection, const SearchIndexData& data,
                                                 const std::vector<int>& fileIds);

    // The same files held by id and library alone (unread), for their rows
    // to be read when they are shown; a file the index lacks is left out.
    // The rows are put in the room of the list given (emptied first).
    static SearchPageRowList heldByIdFromIndex (const SearchIndexData& data, const std::vector<int>& fileIds,
                                                SearchPageRowList room = {});

    // The rows of the page query, one file per row group. Errors reach the caller.
    static SearchPageRowList fromStatement (SQLite::Statement& statement);

    // The leading decimal digits of a stored content hash; 0 when there are
    // none or they don't fit.
    static uint64_t parseHash (const std::string& text);
};

} // namespace vexa
