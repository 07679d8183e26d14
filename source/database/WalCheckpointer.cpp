#include "database/WalCheckpointer.h"

#include "database/WriteJournal.h"
#include "platform/setBackgroundPriority.h"
#include "platform/ThreadHeapTopRelease.h"

#include <sqlite3.h>

namespace vexa
{

WalCheckpointer::WalCheckpointer() : juce::Thread ("wal checkpoint") {}

WalCheckpointer::~WalCheckpointer()
{
    detach();
}

void WalCheckpointer::attach (sqlite3* writer, const juce::File& databaseFile, WriteJournal* journal)
{
    detach();
    attachedWriter = writer;
    attachedJournal = journal;
    file = databaseFile;
    checkpointWanted = false;
    pagesWhenWanted = 0;
    checkpoints = 0;
    asked = 0;
    stopping = false;

    // Replaces SQLite's automatic checkpoint on this connection.
    sqlite3_wal_hook (writer, &WalCheckpointer::onCommit, this);
    startThread();
    waker = std::thread ([this] { passOnWakes(); });
}

void WalCheckpointer::detach()
{
    if (attachedWriter == nullptr)
        return;

    sqlite3_wal_hook (attachedWriter, nullptr, nullptr);
    attachedWriter = nullptr;
    attachedJournal = nullptr;
    stopping = true;
    signalThreadShouldExit();
    wake.signal();
    start.signal();
    waker.join();
    stopThread (-1);
}

void WalCheckpointer::passOnWakes()
{
    const ThreadHeapTopRelease releaseAtTheEnd;
    // Woken from inside a commit, often the message thread's: a checkpoint
    // woken at the ordinary priority took that thread's core for
    // milliseconds while the commit had yet to return. In the background
    // class this thread runs only where a core is free, and the checkpoint
    // it wakes runs there.
    juce::Thread::setCurrentThreadName ("wal wake");
    setBackgroundPriority();

    while (! stopping)
    {
        wake.wait (-1);
        start.signal();
    }
}

int WalCheckpointer::onCommit (void* self, sqlite3*, const char*, int pagesInLog)
{
    auto& checkpointer = *static_cast<WalCheckpointer*> (self);

    if (checkpointer.attachedJournal != nullptr)
        checkpointer.attachedJournal->committed();

    // A log smaller than when last asked has started again from its beginning.
    if (pagesInLog < checkpointer.pagesWhenWanted)
        checkpointer.pagesWhenWanted = 0;

    if (pagesInLog >= pagesBeforeCheckpoint && pagesInLog - checkpointer.pagesWhenWanted >= pagesBetweenCheckpoints)
    {
        checkpointer.pagesWhenWanted = pagesInLog;
        ++checkpointer.asked;
        checkpointer.checkpointWanted = true;
        checkpointer.wake.signal();
    }

    return SQLITE_OK;
}

void WalCheckpointer::run()
{
    const ThreadHeapTopRelease releaseAtTheEnd;
    // At the ordinary priority throughout: a checkpoint takes the locks SQLite
    // shares between every connection of the process, and in the background
    // class a busy core could leave it holding them, and the message thread's
    // next read or commit waiting, for hundreds of milliseconds. (A thread
    // that left the ordinary class could not come back without privileges.)
    while (! threadShouldExit())
    {
        start.wait (-1);

        if (threadShouldExit() || ! checkpointWanted.exchange (false))
            continue;

        // Opened for each checkpoint, so no connection of ours outlives a
        // close, a reset or an export of the file. Through the pragma, which
        // reads the file first: a connection that hasn't looked at its log
        // yet would checkpoint nothing.
        const std::lock_guard<std::mutex> lock (checkpointMutex);
        sqlite3* db = nullptr;

        if (sqlite3_open_v2 (file.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_exec (db, "PRAGMA wal_checkpoint(PASSIVE);", nullptr, nullptr, nullptr) == SQLITE_OK)
            ++checkpoints;

        sqlite3_close_v2 (db);
    }
}

} // namespace vexa
