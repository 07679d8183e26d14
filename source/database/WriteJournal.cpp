// The row hooks are declared by sqlite3.h only for builds that have them;
// isSupported asks the library at run time before they are used.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1

#include "database/WriteJournal.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace vexa
{

namespace
{
    bool isMain (const char* database) { return database != nullptr && std::strcmp (database, "main") == 0; }
}

bool WriteJournal::isSupported()
{
    return sqlite3_compileoption_used ("ENABLE_PREUPDATE_HOOK") == 1;
}

void WriteJournal::attach (sqlite3* connection)
{
    if (connection == nullptr || ! isSupported())
        return;

    // With a row hook installed, SQLite also reports rows a whole-table delete removes.
    sqlite3_preupdate_hook (connection, &WriteJournal::rowChanging, this);
    sqlite3_rollback_hook (connection, &WriteJournal::rolledBack, this);
}

void WriteJournal::rowChanging (void* context, sqlite3* connection, int operation, const char* database,
                                const char* table, long long oldKey, long long newKey)
{
    if (! isMain (database) || table == nullptr)
        return;

    auto& journal = *static_cast<WriteJournal*> (context);
    int ids[2];
    int numIds = 0;

    if (std::strcmp (table, "files") == 0 || std::strcmp (table, "sample_meta") == 0)
    {
        if (operation != SQLITE_INSERT)
            ids[numIds++] = (int) oldKey;
        if (operation != SQLITE_DELETE)
            ids[numIds++] = (int) newKey;
    }
    else if (std::strcmp (table, "file_tags") == 0)
    {
        // file_tags rows name their file in their second column.
        constexpr int fileIdColumn = 1;
        sqlite3_value* value = nullptr;

        if (operation != SQLITE_INSERT && sqlite3_preupdate_old (connection, fileIdColumn, &value) == SQLITE_OK && value != nullptr)
            ids[numIds++] = sqlite3_value_int (value);
        if (operation != SQLITE_DELETE && sqlite3_preupdate_new (connection, fileIdColumn, &value) == SQLITE_OK && value != nullptr)
            ids[numIds++] = sqlite3_value_int (value);
    }
    else
    {
        return;
    }

    // A file's row and its tag rows come one after another: its id once.
    for (int i = 0; i < numIds; ++i)
        if (journal.pending.empty() || journal.pending.back() != ids[i])
            journal.pending.push_back (ids[i]);
}

// Rows a rollback restores are read again too: harmless, and never missed.
void WriteJournal::rolledBack (void* context)
{
    static_cast<WriteJournal*> (context)->committed();
}

void WriteJournal::committed()
{
    const std::lock_guard<std::mutex> guard (lock);

    if (pending.empty())
        return;

    std::sort (pending.begin(), pending.end());
    pending.erase (std::unique (pending.begin(), pending.end()), pending.end());
    batches.emplace_back (++lastBatch, std::move (pending));
    pending.clear();
}

uint64_t WriteJournal::latestBatch() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return lastBatch;
}

std::vector<int> WriteJournal::changedSince (uint64_t batch, uint64_t& latest) const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<int> ids;

    for (const auto& [number, files] : batches)
        if (number > batch)
            ids.insert (ids.end(), files.begin(), files.end());

    std::sort (ids.begin(), ids.end());
    ids.erase (std::unique (ids.begin(), ids.end()), ids.end());
    latest = lastBatch;
    return ids;
}

void WriteJournal::forgetUpTo (uint64_t batch)
{
    const std::lock_guard<std::mutex> guard (lock);

    while (! batches.empty() && batches.front().first <= batch)
        batches.pop_front();
}

} // namespace vexa
