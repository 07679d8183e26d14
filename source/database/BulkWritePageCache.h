#pragma once

#include "database/WriterConnection.h"

#include <string>

namespace vexa
{

// The writer's page cache grown for one bulk write on the calling thread (a
// library's files and their tags stored in one transaction). In the default
// 2 MB the indices of both tables no longer fit together, and the
// transaction's pages went to the log and were read back while it ran: a
// third more time than storing the same rows table by table. The size is
// given back, and the pages freed, when the write ends.
class BulkWritePageCache
{
public:
    static constexpr int bulkWritePageCacheKiB = 8192;

    explicit BulkWritePageCache (WriterConnection& writerToUse) : writer (writerToUse)
    {
        try
        {
            auto access = writer.access();
            auto& database = access.database();
            previous = database.execAndGet ("PRAGMA cache_size").getInt();
            database.exec ("PRAGMA cache_size=-" + std::to_string (bulkWritePageCacheKiB));
            grown = true;
        }
        catch (...)
        {
        }
    }

    ~BulkWritePageCache()
    {
        if (! grown)
            return;

        try
        {
            writer.access().database().exec ("PRAGMA cache_size=" + std::to_string (previous));
        }
        catch (...)
        {
        }
    }

private:
    WriterConnection& writer;
    int previous = 0;
    bool grown = false;

    BulkWritePageCache (const BulkWritePageCache&) = delete;
    BulkWritePageCache& operator= (const BulkWritePageCache&) = delete;
};

} // namespace vexa
