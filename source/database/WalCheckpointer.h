#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <thread>

struct sqlite3;

namespace vexa
{

class WriteJournal;

// Takes the write-ahead log's checkpoints away from the connection that
// commits: SQLite would run one inside whichever commit crossed the log's
// limit, often on the message thread, and a checkpoint waits for the disk.
// Here the commit only raises a flag; a thread of its own checkpoints on a
// short-lived connection of its own, in passive mode, woken through a thread
// at background priority (so it starts where a core is free) and run at the
// ordinary one, so writers never wait for it. Attach and detach under the writer's lock; the hook runs there too.
class WalCheckpointer : private juce::Thread
{
public:
    // SQLite's own automatic checkpoint limit, in pages of the log.
    static constexpr int pagesBeforeCheckpoint = 1000;
    // Past it, how far the log grows before the next checkpoint is asked
    // for: commits one after another would each ask for one of their few
    // pages, with its syncs of the log and the database.
    static constexpr int pagesBetweenCheckpoints = 256;

    WalCheckpointer();
    ~WalCheckpointer() override;

    // journal, when given, is told of every commit (the connection's one commit hook is this one).
    void attach (sqlite3* writer, const juce::File& databaseFile, WriteJournal* journal = nullptr);
    // Removes the hook and waits for a checkpoint in progress to end.
    void detach();

    // Keeps the thread from starting a checkpoint while the holder runs one
    // of its own (a truncating one would find ours in its way and fail).
    std::unique_lock<std::mutex> holdOff() { return std::unique_lock<std::mutex> (checkpointMutex); }

    // Checkpoints done, and asked for by commits, since attach; for tests and the log.
    int getCheckpointCount() const noexcept { return checkpoints.load(); }
    int getCheckpointsAskedFor() const noexcept { return asked.load(); }

private:
    static int onCommit (void* self, sqlite3*, const char*, int pagesInLog);
    void run() override;
    // The waker's loop: passes each wake on to the checkpoint thread.
    void passOnWakes();

    sqlite3* attachedWriter = nullptr;
    WriteJournal* attachedJournal = nullptr;
    juce::File file;
    juce::WaitableEvent wake, start;
    std::thread waker;
    std::atomic<bool> stopping { false };
    std::atomic<bool> checkpointWanted { false };
    // The log's pages when a checkpoint was last asked for (the writer's commits only).
    int pagesWhenWanted = 0;
    std::atomic<int> checkpoints { 0 }, asked { 0 };
    std::mutex checkpointMutex;

    JUCE_DECLARE_NON_COPYABLE (WalCheckpointer)
};

} // namespace vexa
