/*
 * Prepares three SELECT statements on first use and hands out the same objects on later calls. The
 * caller binds the id, steps and resets; nothing is reset when a statement is fetched again.
 */
#include "database/IndexRefreshReads.h"

#include "database/SearchIndexHelpers.h"

#include <string>

namespace vexa
{

using namespace searchIndexHelpers;

namespace
{
    // "SELECT <columns> <rest>", prepared at the first use.
    SQLite::Statement& preparedOnce (std::optional<SQLite::Statement>& statement, SQLite::Database& database,
                                     const char* columns, const char* rest)
    {
        // The texts are used only for the first call, so a member must always be passed with the
        // same columns and clause.
        if (! statement.has_value())
            statement.emplace (database, std::string ("SELECT ") + columns + " " + rest);

        return *statement;
    }
}

SQLite::Statement& IndexRefreshReads::files()
{
    return preparedOnce (fileRead, database, filesColumns, "FROM files WHERE id = ?");
}

SQLite::Statement& IndexRefreshReads::meta()
{
    return preparedOnce (metaRead, database, metaColumns, "FROM sample_meta WHERE id = ?");
}

SQLite::Statement& IndexRefreshReads::rows()
{
    return preparedOnce (rowRead, database, rowColumns, "FROM file_tags WHERE file_id = ? ORDER BY id");
}

// tryReset returns an error code instead of throwing, as noexcept requires. Statements not yet
// prepared are skipped.
void IndexRefreshReads::resetAll() noexcept
{
    for (auto* statement : { &fileRead, &metaRead, &rowRead })
        if (statement->has_value())
            (*statement)->tryReset();
}

} // namespace vexa
