/*
 * Lets a long SQLite read be cut short: while the object lives, SQLite regularly asks the given
 * check whether to stop.
 */
#include "database/StoppableRead.h"

#include <sqlite3.h>

namespace vexa
{

namespace
{
    // Virtual machine steps between two polls: a few microseconds of reading.
    constexpr int stepsBetweenPolls = 1000;
}

StoppableRead::StoppableRead (SQLite::Database& connectionToUse, std::function<bool()> shouldStopToUse)
    : connection (connectionToUse), shouldStop (std::move (shouldStopToUse))
{
    // A connection has a single progress handler, so this replaces one set earlier.
    sqlite3_progress_handler (connection.getHandle(), stepsBetweenPolls, &StoppableRead::poll, this);
}

StoppableRead::~StoppableRead()
{
    // Without this, SQLite would go on calling poll with a destroyed object.
    sqlite3_progress_handler (connection.getHandle(), 0, nullptr, nullptr);
}

int StoppableRead::poll (void* self)
{
    // Nonzero makes SQLite end the running statement with SQLITE_INTERRUPT.
    return static_cast<StoppableRead*> (self)->shouldStop() ? 1 : 0;
}

} // namespace vexa
