#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

struct sqlite3;

namespace vexa
{

// The files the writer's connection changes, noted by its hooks as each row of
// files, file_tags or sample_meta is written, and released once the
// transaction has committed, so that a reader starting afterwards sees them.
// The hooks run on whatever thread writes; the reader takes the changes on its
// own thread. Each commit is one numbered batch.
class WriteJournal
{
public:
    // False when this SQLite can't report its changes row by row.
    static bool isSupported();

    // Installs the row and rollback hooks on the writer's connection (at
    // every connect). A connection has one commit (WAL) hook, which the
    // checkpointer owns: it calls committed().
    void attach (sqlite3* connection);

    // Closes the batch of the transaction that has just committed.
    void committed();

    // Number of the latest committed batch.
    uint64_t latestBatch() const;

    // The file ids of the batches committed after `batch`; `latest` receives
    // the number of the last batch they include.
    std::vector<int> changedSince (uint64_t batch, uint64_t& latest) const;

    // Batches up to this one are no longer needed.
    void forgetUpTo (uint64_t batch);

private:
    static void rowChanging (void* journal, sqlite3* connection, int operation, const char* database,
                             const char* table, long long oldKey, long long newKey);
    static void rolledBack (void* journal);


    mutable std::mutex lock;
    // Touched only inside the connection's own hooks, which SQLite runs one
    // at a time under the connection's mutex: no lock of ours per row.
    std::vector<int> pending;
    std::deque<std::pair<uint64_t, std::vector<int>>> batches;
    uint64_t lastBatch = 0;
};

} // namespace vexa
