/*
 * Queues folder changes under a lock; several reports may share one asynchronous update, which
 * delivers them together.
 */
#include "platform/ReportingFolderWatcher.h"

namespace vexa
{

void ReportingFolderWatcher::setListener (FolderWatcher::Listener* newListener)
{
    listener = newListener;
}

void ReportingFolderWatcher::report (FolderChange change)
{
    {
        const std::lock_guard<std::mutex> guard (changesLock);
        changes.push_back (std::move (change));
    }

    triggerAsyncUpdate();
}

void ReportingFolderWatcher::handleAsyncUpdate()
{
    std::vector<FolderChange> batch;

    {
        const std::lock_guard<std::mutex> guard (changesLock);
        // Swapping empties the queue quickly, and the listener then runs without the lock, so
        // report() never waits for it.
        batch.swap (changes);
    }

    if (listener != nullptr && ! batch.empty())
        listener->folderChanged (batch);
}

} // namespace vexa
