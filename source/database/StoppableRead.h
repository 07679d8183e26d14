#pragma once

#include <SQLiteCpp/Database.h>

#include <functional>

namespace vexa
{

// While it lives, a read on this connection polls whether it should stop,
// and once it should, the statement running fails as interrupted: a long
// read on a thread of its own ends soon after nobody needs its answer. An
// interrupted read is no answer, never an empty one: its caller checks
// `shouldStop` again before it uses what it read. The connection's own thread.
class StoppableRead
{
public:
    StoppableRead (SQLite::Database& connection, std::function<bool()> shouldStop);
    ~StoppableRead();

private:
    static int poll (void* self);

    SQLite::Database& connection;
    std::function<bool()> shouldStop;

    StoppableRead (const StoppableRead&) = delete;
    StoppableRead& operator= (const StoppableRead&) = delete;
};

} // namespace vexa
