/*
 * Reports changes below a set of root folders, using one overlapped ReadDirectoryChangesW read per
 * root and one thread that waits for them all. Adding a root starts its read on the caller's
 * thread and wakes the watcher thread to include it; removing the last use moves the root to a
 * retired list, which the thread closes. Each finished read is turned into reports and then
 * started again. A root that goes away is reported deleted and tried on later passes until it can
 * be read again. The lock guards both lists and the roots in them.
 */
#include "platform/WindowsFolderWatcher.h"

#include "platform/FileIdentity.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace vexa
{

namespace
{
    constexpr DWORD bufferBytes = 64 * 1024; // the most a watch of a network share takes
    constexpr DWORD watchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE
                                     | FILE_NOTIFY_CHANGE_SIZE;
} // namespace

// One watched folder and its read. The system writes to overlapped and buffer while a read is
// pending, so a Root must not move: the lists hold pointers, and growing them leaves it in place.
struct WindowsFolderWatcher::Root
{
    juce::File file;
    int users = 1;
    HANDLE folder = INVALID_HANDLE_VALUE;
    HANDLE done = nullptr;
    OVERLAPPED overlapped {};
    bool reading = false;
    // Tells how a return is reported: as created with all its contents if set, else as events
    // lost.
    bool vanished = false;
    std::optional<FileIdentity> identity; // of the folder the handle holds
    // DWORD elements give the alignment the call needs: 65536 bytes make 16384 of them.
    std::vector<DWORD> buffer = std::vector<DWORD> (bufferBytes / sizeof (DWORD));
    // Kept here rather than in the parsing loop, so a rename whose two records fall in separate
    // reads is still paired.
    juce::File pendingOldName;
};

WindowsFolderWatcher::WindowsFolderWatcher (MainLog& logToUse)
    : juce::Thread ("folder watcher"),
      log (logToUse)
{
    // Auto-reset: one signal ends one wait, and a signal set while the thread is busy stays until
    // its next wait.
    wakeEvent = CreateEventW (nullptr, FALSE, FALSE, nullptr);

    if (wakeEvent == nullptr)
        log.log ("FolderWatcher:: can't create its wake-up event: error " + juce::String ((int) GetLastError()));

    startThread();
}

WindowsFolderWatcher::~WindowsFolderWatcher()
{
    // Set before the event, so the woken thread finds it and leaves. The roots are closed only
    // after the thread has been stopped, as it waits on their events.
    signalThreadShouldExit();

    if (wakeEvent != nullptr)
        SetEvent (wakeEvent);

    stopThread (5000);
    cancelReports();

    for (auto* list : { &roots, &retired })
        for (auto& root : *list)
            closeRoot (*root);

    if (wakeEvent != nullptr)
        CloseHandle (wakeEvent);
}

//==============================================================================
void WindowsFolderWatcher::addFolder (const juce::File& rootFolder)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (auto& root : roots)
    {
        if (root->file == rootFolder)
        {
            // Two adds of one folder share a read and need two removals to end it.
            ++root->users;
            return;
        }
    }

    auto root = std::make_unique<Root>();
    root->file = rootFolder;
    // Manual-reset, so it stays signalled until startReading resets it.
    root->done = CreateEventW (nullptr, TRUE, FALSE, nullptr);

    // A folder that exists but can't be read isn't marked vanished: once readable it is reported
    // as events lost, not as created.
    if (root->done == nullptr || ! startReading (*root))
        root->vanished = ! rootFolder.isDirectory();

    roots.push_back (std::move (root));

    // The thread may be waiting on handles gathered before this root was added.
    if (wakeEvent != nullptr)
        SetEvent (wakeEvent);
}

void WindowsFolderWatcher::removeFolder (const juce::File& rootFolder)
{
    const std::lock_guard<std::mutex> guard (lock);

    for (auto it = roots.begin(); it != roots.end(); ++it)
    {
        if ((*it)->file != rootFolder)
            continue;

        if (--(*it)->users == 0)
        {
            // The reader may be waiting on its event: it closes it.
            retired.push_back (std::move (*it));
            // The move left a null pointer here. It must go under the same lock, as the other
            // loops use every entry unchecked.
            roots.erase (it);

            if (wakeEvent != nullptr)
                SetEvent (wakeEvent);
        }

        return;
    }
}

std::vector<juce::File> WindowsFolderWatcher::getWatchedFolders() const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<juce::File> result;

    for (const auto& root : roots)
        for (int i = 0; i < root->users; ++i)
            result.push_back (root->file);

    return result;
}

//==============================================================================
bool WindowsFolderWatcher::startReading (Root& root)
{
    // The handle stays open from one read to the next, and the system gathers changes for it in
    // between. It is opened again only after a failure or a stop.
    if (root.folder == INVALID_HANDLE_VALUE)
    {
        // Backup semantics are required to open a folder at all, and sharing delete lets others
        // rename or remove it while it is watched.
        root.folder = CreateFileW (root.file.getFullPathName().toWideCharPointer(), FILE_LIST_DIRECTORY,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);

        if (root.folder == INVALID_HANDLE_VALUE)
            return false;

        root.identity = FileIdentity::of (root.file);
    }

    root.overlapped = {};
    root.overlapped.hEvent = root.done;
    ResetEvent (root.done);
    // TRUE takes in the whole subtree. Success means only that the read has begun; its result
    // comes when the done event is signalled.
    root.reading = ReadDirectoryChangesW (root.folder, root.buffer.data(), bufferBytes, TRUE, watchedChanges, nullptr,
                                          &root.overlapped, nullptr)
                   != 0;

    if (! root.reading)
    {
        log.log ("FolderWatcher:: can't watch " + root.file.getFullPathName() + ": error " + juce::String ((int) GetLastError()));
        CloseHandle (root.folder);
        root.folder = INVALID_HANDLE_VALUE;
    }

    return root.reading;
}

void WindowsFolderWatcher::stopReading (Root& root)
{
    if (root.folder != INVALID_HANDLE_VALUE)
    {
        if (root.reading)
        {
            // Cancelling only asks. The wait that follows lasts until the system has let go of
            // overlapped and the buffer, which the caller may free next.
            CancelIoEx (root.folder, &root.overlapped);
            DWORD ignored = 0;
            GetOverlappedResult (root.folder, &root.overlapped, &ignored, TRUE);
        }

        CloseHandle (root.folder);
        root.folder = INVALID_HANDLE_VALUE;
    }

    root.reading = false;
}

void WindowsFolderWatcher::closeRoot (Root& root)
{
    // Before the event is closed, since the wait for the cancelled read uses it.
    stopReading (root);

    if (root.done != nullptr)
    {
        CloseHandle (root.done);
        root.done = nullptr;
    }
}

void WindowsFolderWatcher::run()
{
    std::vector<HANDLE> waits;
    std::vector<Root*> waitingRoots;
    auto lastLook = juce::Time::getMillisecondCounter();

    while (! threadShouldExit())
    {
        waits.clear();
        waitingRoots.clear();
        auto anyRoots = false;

        {
            const std::lock_guard<std::mutex> guard (lock);

            // Closed at this point because the thread isn't waiting on their events now.
            for (auto& root : retired)
                closeRoot (*root);

            retired.clear();

            for (auto& root : roots)
            {
                // One of the places WaitForMultipleObjects allows is left for wakeEvent.
                if (root->reading && waits.size() < MAXIMUM_WAIT_OBJECTS - 1)
                {
                    waits.push_back (root->done);
                    waitingRoots.push_back (root.get());
                }

                anyRoots = true;
            }
        }

        // Roots are looked at every half second even while watched: a read
        // doesn't end when the root is renamed away (the handle follows the
        // folder), nor when it is deleted with the POSIX semantics of newer
        // Windows (the name goes, the handle stays).
        waits.push_back (wakeEvent);
        // Handles and waitingRoots share their indexes, with wakeEvent last: with three roots, 0
        // to 2 name a root and 3 is the wake-up. With no roots there is nothing to poll, so only
        // the event ends the wait.
        const auto result = WaitForMultipleObjects ((DWORD) waits.size(), waits.data(), FALSE, anyRoots ? returnPollMs : INFINITE);

        if (threadShouldExit())
            return;

        // Measured by the clock rather than by the wait timing out, so steady changes can't put
        // the look off. The unsigned difference stays right when the counter wraps.
        if (juce::Time::getMillisecondCounter() - lastLook >= (juce::uint32) returnPollMs)
        {
            lastLook = juce::Time::getMillisecondCounter();
            lookForMovedRoots();
        }

        const std::lock_guard<std::mutex> guard (lock);

        if (result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + waitingRoots.size())
        {
            // The pointer is still valid after a removal, since retired roots are destroyed by
            // this thread at the top of the loop.
            auto* root = waitingRoots[result - WAIT_OBJECT_0];

            // Only if it is still watched: a removal leaves it to be closed.
            if (std::any_of (roots.begin(), roots.end(), [root] (const auto& r)
                             { return r.get() == root; }))
                readCompleted (*root);
        }

        // Roots that went away: back when they return.
        for (auto& root : roots)
        {
            if (root->reading || root->done == nullptr || ! root->file.isDirectory())
                continue;

            // Reading starts before the tree is listed, so an entry made during the listing isn't
            // missed, though it may be reported twice.
            if (! startReading (*root))
                continue;

            if (root->vanished)
            {
                root->vanished = false;
                post (FolderChange::created, root->file);
                postTree (root->file);
            }
            else
            {
                // Unwatched for a while, never gone: what happened meanwhile is lost.
                post (FolderChange::eventsLost, root->file);
            }
        }
    }
}

void WindowsFolderWatcher::lookForMovedRoots()
{
    // Looked up without the lock: a slow share must not hold up the message
    // thread's calls.
    std::vector<std::pair<Root*, juce::File>> watched;
    {
        const std::lock_guard<std::mutex> guard (lock);

        for (auto& root : roots)
            if (root->reading)
                watched.emplace_back (root.get(), root->file);
    }

    std::vector<std::pair<Root*, std::optional<FileIdentity>>> found;

    for (const auto& [root, file] : watched)
        found.emplace_back (root, FileIdentity::of (file));

    const std::lock_guard<std::mutex> guard (lock);

    for (const auto& [root, identity] : found)
    {
        // A root may have been removed during the lookup, so its pointer is matched against the
        // list before it is used.
        const auto stillWatched = std::any_of (roots.begin(), roots.end(), [root = root] (const auto& r)
                                               { return r.get() == root; });

        // A path that leads nowhere, or to another folder, is the root gone.
        if (! stillWatched || ! root->reading || ! root->identity.has_value() || identity == root->identity)
            continue;

        // With the read stopped, run tries the path again in the same pass. If another folder has
        // taken the name, the root is reported deleted, then created with the new contents.
        stopReading (*root);
        root->vanished = true;
        post (FolderChange::deleted, root->file);
    }
}

void WindowsFolderWatcher::readCompleted (Root& root)
{
    DWORD bytes = 0;
    const auto ok = GetOverlappedResult (root.folder, &root.overlapped, &bytes, FALSE) != 0;
    // Cleared first, so that stopReading doesn't cancel and wait for a read that has already
    // ended.
    root.reading = false;

    if (! ok)
    {
        stopReading (root);

        // The folder itself went away (or its volume did).
        if (! root.file.isDirectory())
        {
            root.vanished = true;
            post (FolderChange::deleted, root.file);
            return;
        }

        // Still there: a failed read lost its changes. More changes than the
        // buffer held end this way too (ERROR_NOTIFY_ENUM_DIR) where the
        // system doesn't return 0 bytes instead.
        post (FolderChange::eventsLost, root.file);
        startReading (root);
        return;
    }

    if (bytes == 0)
    {
        // More changes than the buffer held: the system dropped them.
        post (FolderChange::eventsLost, root.file);
    }
    else
    {
        const auto* record = reinterpret_cast<const char*> (root.buffer.data());

        for (;;)
        {
            // Records vary in length: NextEntryOffset counts bytes from the start of this one, and
            // 0 marks the last.
            const auto& info = *reinterpret_cast<const FILE_NOTIFY_INFORMATION*> (record);
            // The name has no terminator and its length is in bytes: "sub\a.wav" comes as 18,
            // which makes 9 characters. It is relative to the root.
            const auto name = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.FileName)),
                                            (size_t) info.FileNameLength / sizeof (WCHAR));
            const auto file = root.file.getChildFile (name);

            switch (info.Action)
            {
                case FILE_ACTION_ADDED:
                    post (FolderChange::created, file);

                    // A folder moved in with its contents yields a record for itself alone, so its
                    // entries are listed here.
                    if (file.isDirectory())
                        postTree (file);

                    break;
                case FILE_ACTION_REMOVED:
                    post (FolderChange::deleted, file);
                    break;
                case FILE_ACTION_MODIFIED:
                    // A folder's own changes are its entries', reported for them.
                    if (! file.isDirectory())
                        post (FolderChange::changed, file);

                    break;
                case FILE_ACTION_RENAMED_OLD_NAME:
                    root.pendingOldName = file;
                    break;
                case FILE_ACTION_RENAMED_NEW_NAME:
                    // A new name with no old one before it is reported as a new file.
                    if (root.pendingOldName != juce::File())
                        post (FolderChange::moved, file, root.pendingOldName);
                    else
                        post (FolderChange::created, file);

                    root.pendingOldName = juce::File();
                    break;
                default:
                    break;
            }

            if (info.NextEntryOffset == 0)
                break;

            record += info.NextEntryOffset;
        }
    }

    // Only after the records are parsed, as the next read writes over the same buffer. If it fails
    // with the folder still there, run tries again and reports events lost.
    if (! startReading (root) && ! root.file.isDirectory())
    {
        root.vanished = true;
        post (FolderChange::deleted, root.file);
    }
}

void WindowsFolderWatcher::postTree (const juce::File& folder)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        post (FolderChange::created, entry.getFile());
}

// Called with the lock held. The previous file is given only for moves.
void WindowsFolderWatcher::post (FolderChange::Kind kind, const juce::File& file, const juce::File& previous)
{
    report ({ kind, file, previous });
}

} // namespace vexa
