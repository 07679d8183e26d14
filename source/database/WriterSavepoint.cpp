#include "database/WriterSavepoint.h"

#include <sqlite3.h>

namespace vexa
{

WriterSavepoint::WriterSavepoint (WriterConnection& connectionToUse, const juce::String& nameToUse)
    : access (connectionToUse.access()), connection (connectionToUse), name (nameToUse)
{
    beganTransaction = sqlite3_get_autocommit (access.database().getHandle()) != 0;
    connection.savepoint (name);
}

WriterSavepoint::~WriterSavepoint()
{
    if (committed)
        return;

    // A statement that failed with "busy" stays active and would keep the next
    // savepoint from opening.
    connection.resetStatements();

    try
    {
        if (beganTransaction)
            access.database().exec ("ROLLBACK");
        else
            connection.rollbackToSavepoint (name);
    }
    catch (const std::exception&)
    {
    }
}

void WriterSavepoint::commit()
{
    connection.releaseSavepoint (name);
    committed = true;
}

} // namespace vexa
