#pragma once

#include <SQLiteCpp/Database.h>

namespace vexa
{

// A connection that reads its tables once through, on a thread of its own: a
// few pages are all it needs cached. Each page it caches sits in that
// thread's own heap arena, and the heap keeps an arena's freed top resident
// for the life of the process, so the default cache of 2 MB would stay
// behind in every arena a count once ran in.
inline void keepScanPageCacheSmall (SQLite::Database& connection)
{
    static constexpr const char* scanPageCache = "PRAGMA cache_size=-256"; // KiB
    connection.exec (scanPageCache);
}

} // namespace vexa
