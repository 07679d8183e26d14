#pragma once

#include <SQLiteCpp/Database.h>

#include <string>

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

// A read-only connection of its own for one such read.
inline SQLite::Database openScanReader (const std::string& path, int busyTimeoutMs)
{
    SQLite::Database reader (path, SQLite::OPEN_READONLY, busyTimeoutMs);
    keepScanPageCacheSmall (reader);
    return reader;
}

// The same for one read through a connection that lives on: its cache is
// kept small while the read runs (on a thread that goes once it is done) and
// may grow again afterwards, with the pages later reads cache.
class ScanPageCache
{
public:
    explicit ScanPageCache (SQLite::Database& connectionToUse)
        : connection (connectionToUse), cacheSize (connection.execAndGet ("PRAGMA cache_size").getInt())
    {
        keepScanPageCacheSmall (connection);
    }

    ~ScanPageCache()
    {
        try
        {
            connection.exec ("PRAGMA cache_size=" + std::to_string (cacheSize));
        }
        catch (...)
        {
        }
    }

private:
    SQLite::Database& connection;
    const int cacheSize;

    ScanPageCache (const ScanPageCache&) = delete;
    ScanPageCache& operator= (const ScanPageCache&) = delete;
};

} // namespace vexa
