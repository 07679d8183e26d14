/*
 * Turns inotify events into folder changes. The public methods edit the list of roots under the
 * lock and wake the reader thread, which polls the wake event and the roots' queues, then decodes
 * what arrived under the same lock. Each root maps watch numbers to folder paths, and that map
 * gives an event its full path, so it has to follow moves and deletions. First halves of moves
 * wait in one list shared by the roots until the second half or a time limit settles them.
 */
#include "platform/InotifyFolderWatcher.h"

#include "platform/ThreadHeapTopRelease.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa
{

namespace
{
    // IN_CLOSE_WRITE reports a file once its writer closes it, not at each write. IN_ONLYDIR makes
    // adding a watch fail when the path is no longer a folder, IN_DONT_FOLLOW keeps links from
    // leading out of the tree or round in circles, and IN_EXCL_UNLINK ends events for files
    // already unlinked but still open.
    constexpr std::uint32_t folderEvents = IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO
                                           | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
    // For a root's parent folder, where only the appearance of a name matters.
    constexpr std::uint32_t returnEvents = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR | IN_DONT_FOLLOW;

    // Moves whose first half has waited this long are settled even while
    // other events keep arriving.
    constexpr juce::uint32 longestMoveWaitMs = 200;

    bool isValidName (const char* name)
    {
        const auto length = (int) std::strlen (name);
        return juce::CharPointer_UTF8::isValidString (name, length);
    }

    // The character after the prefix must be a slash: "/music/a" is below "/music", "/music2/a" is
    // not. A folder is not below itself.
    bool isBelow (const std::string& path, const std::string& folder)
    {
        return path.size() > folder.size() && path.compare (0, folder.size(), folder) == 0 && path[folder.size()] == '/';
    }

    // "/music/a" gives "/music", and "/music" gives "/".
    std::string parentOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');
        return slash == std::string::npos || slash == 0 ? std::string ("/") : path.substr (0, slash);
    }

    std::string nameOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');
        return slash == std::string::npos ? path : path.substr (slash + 1);
    }

    // lstat doesn't follow links, so a link to a folder is not a folder here, in line with
    // IN_DONT_FOLLOW.
    bool isFolder (const std::string& path)
    {
        struct stat info {};
        return ::lstat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
    }
}

InotifyFolderWatcher::InotifyFolderWatcher (MainLog& logToUse)
    : juce::Thread ("folder watcher"), log (logToUse)
{
    // Non-blocking, so that neither waking the reader nor draining the event can hold up a thread
    // that has the lock.
    wakeEvent = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);

    if (wakeEvent < 0)
        log.log ("FolderWatcher:: can't create its wake-up event: " + juce::String (std::strerror (errno)));

    startThread();
}

InotifyFolderWatcher::~InotifyFolderWatcher()
{
    // The flag has to be set before the wake: the reader may be asleep in poll without a time
    // limit and tests the flag after it returns. The queues are closed after the thread is
    // stopped, because it polls and reads them.
    signalThreadShouldExit();
    wake();
    stopThread (5000);
    cancelReports();

    for (auto* list : { &roots, &retired })
        for (auto& root : *list)
            if (root->queue >= 0)
                ::close (root->queue);

    if (wakeEvent >= 0)
        ::close (wakeEvent);
}

//==============================================================================
void InotifyFolderWatcher::addFolder (const juce::File& rootFolder)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto path = rootFolder.getFullPathName().toStdString();

    for (auto& root : roots)
    {
        if (root->path == path)
        {
            // The tree is watched already; the count makes removeFolder keep it until the last
            // user is gone.
            ++root->users;
            return;
        }
    }

    // The watches are set on the calling thread with the lock held. Entries already there are not
    // reported, and a root that isn't a folder now is awaited through its parent.
    auto root = std::make_unique<Root>();
    root->path = path;
    root->file = rootFolder;
    root->queue = ::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);

    if (root->queue < 0)
        log.log ("FolderWatcher:: can't watch " + rootFolder.getFullPathName() + ": " + juce::String (std::strerror (errno)));
    else if (isFolder (path))
        watchTree (*root, path, false);
    else
        watchForReturn (*root);

    roots.push_back (std::move (root));
    // The reader sleeps on the old set of queues; waking it makes it build the set again with this
    // one.
    wake();
}

void InotifyFolderWatcher::removeFolder (const juce::File& rootFolder)
{
    const std::lock_guard<std::mutex> guard (lock);
    const auto path = rootFolder.getFullPathName().toStdString();

    for (auto it = roots.begin(); it != roots.end(); ++it)
    {
        if ((*it)->path != path)
            continue;

        // Only the last removal retires the root. Moving the unique_ptr keeps the Root at its
        // address, so the reader's pointers to it stay valid until retireRoots destroys it.
        if (--(*it)->users == 0)
        {
            // The reader may be waiting on the queue: it closes it.
            retired.push_back (std::move (*it));
            roots.erase (it);
            wake();
        }

        return;
    }
}

std::vector<juce::File> InotifyFolderWatcher::getWatchedFolders() const
{
    const std::lock_guard<std::mutex> guard (lock);
    std::vector<juce::File> result;

    // A folder added twice is listed twice, once for each removal it needs.
    for (const auto& root : roots)
        for (int i = 0; i < root->users; ++i)
            result.push_back (root->file);

    return result;
}

int InotifyFolderWatcher::getWatchCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    int count = 0;

    for (const auto& root : roots)
        count += (int) root->folders.size() + (root->parentWatch >= 0 ? 1 : 0);

    return count;
}

//==============================================================================
void InotifyFolderWatcher::run()
{
    const ThreadHeapTopRelease releaseAtTheEnd;
    // The two lists run in parallel: entry 0 is the wake event with a null root, and each later
    // entry pairs a queue with its root.
    std::vector<pollfd> waits;
    std::vector<Root*> waitingRoots;

    while (! threadShouldExit())
    {
        waits.clear();
        waitingRoots.clear();
        waits.push_back ({ wakeEvent, POLLIN, 0 });
        waitingRoots.push_back (nullptr);

        {
            const std::lock_guard<std::mutex> guard (lock);
            // Done before the set is built, so a closed queue is never polled.
            retireRoots();

            for (auto& root : roots)
            {
                if (root->queue >= 0)
                {
                    waits.push_back ({ root->queue, POLLIN, 0 });
                    waitingRoots.push_back (root.get());
                }
            }
        }

        // The lock is free during the wait, so folders can be added and removed meanwhile. With
        // half moves pending the wait ends after 20 ms, otherwise it has no limit.
        const auto ready = ::poll (waits.data(), (nfds_t) waits.size(), pendingMoves.empty() ? -1 : moveWaitMs);

        if (ready < 0)
        {
            if (errno != EINTR)
            {
                log.log ("FolderWatcher:: stopped reading: " + juce::String (std::strerror (errno)));
                return;
            }

            continue;
        }

        const std::lock_guard<std::mutex> guard (lock);

        if (ready == 0)
        {
            // A quiet wait means no second half is on its way, so every pending move is settled
            // whatever its age.
            flushPendingMoves (true);
            continue;
        }

        if ((waits[0].revents & POLLIN) != 0)
        {
            // Reading resets the counter; left as it is, it would make every later poll return at
            // once.
            std::uint64_t count = 0;
            [[maybe_unused]] const auto drained = ::read (wakeEvent, &count, sizeof (count));
        }

        for (size_t i = 1; i < waits.size(); ++i)
        {
            auto* root = waitingRoots[i];

            // Retired meanwhile: its queue is closed on the next round.
            const auto active = std::any_of (roots.begin(), roots.end(), [root] (const auto& r) { return r.get() == root; });

            if (active && (waits[i].revents & POLLIN) != 0)
                readQueue (*root);
        }

        // After a round with events, only moves that have waited 200 ms are settled; younger ones
        // may still find their other half.
        flushPendingMoves (false);
    }
}

void InotifyFolderWatcher::retireRoots()
{
    // Pending moves hold plain pointers to their root, so those of a retired root must go before
    // it is destroyed below.
    for (auto& root : retired)
    {
        pendingMoves.erase (std::remove_if (pendingMoves.begin(), pendingMoves.end(),
                                            [&root] (const PendingMove& move) { return move.root == root.get(); }),
                            pendingMoves.end());

        // Closing the queue releases every watch it holds.
        if (root->queue >= 0)
            ::close (root->queue);
    }

    retired.clear();
}

void InotifyFolderWatcher::readQueue (Root& root)
{
    // Aligned for inotify_event, because the events are read in place through a cast.
    alignas (inotify_event) std::array<char, 64 * 1024> buffer;

    for (;;)
    {
        const auto length = ::read (root.queue, buffer.data(), buffer.size());

        // The queue is non-blocking: once it is empty, read returns -1 and the loop ends.
        if (length <= 0)
            break;

        // Events vary in length: the 16-byte header is followed by len bytes of padded name, so
        // one with len 16 takes 32 bytes.
        for (ssize_t offset = 0; offset < length;)
        {
            const auto* event = reinterpret_cast<const inotify_event*> (buffer.data() + offset);
            handleEvent (root, event->wd, event->mask, event->cookie, event->len > 0 ? event->name : nullptr);
            offset += (ssize_t) (sizeof (inotify_event) + event->len);
        }
    }
}

void InotifyFolderWatcher::handleEvent (Root& root, int watch, std::uint32_t mask, std::uint32_t cookie, const char* name)
{
    // An overflow event carries watch -1, the same value as an unset parentWatch, so it has to be
    // tested before the watch numbers are compared.
    if ((mask & IN_Q_OVERFLOW) != 0)
    {
        log.log ("FolderWatcher:: events were lost below " + root.file.getFullPathName());
        post (FolderChange::eventsLost, root.path);

        // Folders made while events were lost have no watch yet.
        if (root.parentWatch < 0 && isFolder (root.path))
            watchTree (root, root.path, false);

        return;
    }

    if ((mask & IN_IGNORED) != 0)
    {
        // The kernel sends this when a watch has ended, by removal or because its folder was
        // deleted. The number no longer stands for a folder.
        root.folders.erase (watch);

        if (watch == root.parentWatch)
            root.parentWatch = -1;

        return;
    }

    if (watch == root.parentWatch)
    {
        // The parent reports all its entries; only a folder with the root's own name is the root
        // coming back. The parent watch has then done its work, and the tree is watched anew.
        if (name != nullptr && (mask & IN_ISDIR) != 0 && nameOf (root.path) == name)
        {
            ::inotify_rm_watch (root.queue, root.parentWatch);
            root.parentWatch = -1;
            watchTree (root, root.path, false);
            post (FolderChange::created, root.path);
        }

        return;
    }

    const auto folder = root.folders.find (watch);

    // Events queued before a watch was let go can still arrive after its entry has left the map.
    if (folder == root.folders.end())
        return;

    if ((mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0)
    {
        // Folders below the root are reported by their parent's events.
        if (folder->second == root.path)
        {
            post (FolderChange::deleted, root.path);
            rootVanished (root);
        }

        return;
    }

    if (name == nullptr)
        return;

    if (! isValidName (name))
    {
        log.log ("FolderWatcher:: skipped a name that is not valid UTF-8 in " + toFile (folder->second).getFullPathName());
        return;
    }

    const auto path = folder->second + "/" + name;
    const bool isDirectory = (mask & IN_ISDIR) != 0;

    if ((mask & IN_CREATE) != 0)
    {
        post (FolderChange::created, path);

        // Its entries are reported too, since some may be older than the new watch.
        if (isDirectory)
            watchTree (root, path, true);
    }
    else if ((mask & IN_CLOSE_WRITE) != 0)
    {
        post (FolderChange::changed, path);
    }
    else if ((mask & IN_DELETE) != 0)
    {
        post (FolderChange::deleted, path);
    }
    else if ((mask & IN_MOVED_FROM) != 0)
    {
        // Nothing is reported yet: whether this is a move or a deletion depends on a second half
        // with the same cookie.
        pendingMoves.push_back ({ &root, path, isDirectory, cookie, juce::Time::getMillisecondCounter() });
    }
    else if ((mask & IN_MOVED_TO) != 0)
    {
        // The search covers the moves of every root, which is how a move from one root to another
        // is paired.
        const auto from = std::find_if (pendingMoves.begin(), pendingMoves.end(),
                                        [cookie] (const PendingMove& move) { return move.cookie == cookie; });

        // No first half is waiting, so the entry counts as new here.
        if (from == pendingMoves.end())
        {
            post (FolderChange::created, path);

            if (isDirectory)
                watchTree (root, path, true);

            return;
        }

        // Copied, because the erase would leave the iterator invalid while completeMove still
        // needs the data.
        const auto move = *from;
        pendingMoves.erase (from);
        completeMove (root, path, isDirectory, move);
    }
}

// Brings the watches in line with a completed move, then reports it. With "/music/a" moved to
// "/music/b" in one root, the entry "/music/a/x" becomes "/music/b" plus "/x".
void InotifyFolderWatcher::completeMove (Root& root, const std::string& path, bool isDirectory, const PendingMove& move)
{
    if (isDirectory)
    {
        if (move.root == &root)
        {
            // The watches follow the folders: only their names change.
            for (auto& [watch, folder] : root.folders)
                if (folder == move.path || isBelow (folder, move.path))
                    folder = path + folder.substr (move.path.size());
        }
        else
        {
            // A watch belongs to one queue and follows its folder, so the old root's queue would
            // go on reporting the moved tree under its old path.
            unwatchTree (*move.root, move.path);
            watchTree (root, path, false);
        }
    }

    post (FolderChange::moved, path, move.path);
}

void InotifyFolderWatcher::flushPendingMoves (bool all)
{
    const auto now = juce::Time::getMillisecondCounter();

    for (auto it = pendingMoves.begin(); it != pendingMoves.end();)
    {
        // The unsigned difference stays right when the counter wraps: now 5 and since 4294967291
        // give 10.
        if (! all && now - it->since < longestMoveWaitMs)
        {
            ++it;
            continue;
        }

        // Moved out of every watched tree.
        if (it->isFolder)
            unwatchTree (*it->root, it->path);

        post (FolderChange::deleted, it->path);
        it = pendingMoves.erase (it);
    }
}

//==============================================================================
// A folder that has just appeared may have been filled before its watch
// existed: what it holds then is reported as created, so nothing made in it
// is missed (and what the watch saw too is reported twice, harmlessly).
void InotifyFolderWatcher::watchTree (Root& root, const std::string& folder, bool reportEntries)
{
    // The watch is set before the folder is read. The other way round, an entry made between the
    // two steps would be missed by both. A folder already watched on this queue gets its existing
    // number back, so walking a tree again adds no second watch.
    const auto watch = ::inotify_add_watch (root.queue, folder.c_str(), folderEvents);

    if (watch < 0)
    {
        // Logged once per root, as each further folder would fail the same way.
        if (errno == ENOSPC && ! root.limitLogged)
        {
            root.limitLogged = true;
            log.log ("FolderWatcher:: the system's limit of watches is reached; changes below "
                     + toFile (folder).getFullPathName() + " are not seen until the library is refreshed");
        }

        return;
    }

    root.folders[watch] = folder;

    auto* entries = ::opendir (folder.c_str());

    if (entries == nullptr)
        return;

    // Subfolders are collected first and walked after closedir, so a deep tree doesn't hold a
    // directory open for every level.
    std::vector<std::string> children;

    while (const auto* entry = ::readdir (entries))
    {
        const std::string name (entry->d_name);

        if (name == "." || name == ".." || ! isValidName (entry->d_name))
            continue;

        const auto child = folder + "/" + name;
        // The entry's type saves an lstat unless it is unknown. A link to a folder is not
        // descended into.
        const bool childIsFolder = entry->d_type == DT_DIR || (entry->d_type == DT_UNKNOWN && isFolder (child));

        if (reportEntries)
            post (FolderChange::created, child);

        if (childIsFolder)
            children.push_back (child);
    }

    ::closedir (entries);

    for (const auto& child : children)
        watchTree (root, child, reportEntries);
}

// Finds the tree by the paths in the map, so it has to be given the path the folders are still
// listed under, which after a move is the old one.
void InotifyFolderWatcher::unwatchTree (Root& root, const std::string& folder)
{
    for (auto it = root.folders.begin(); it != root.folders.end();)
    {
        if (it->second == folder || isBelow (it->second, folder))
        {
            ::inotify_rm_watch (root.queue, it->first);
            it = root.folders.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void InotifyFolderWatcher::rootVanished (Root& root)
{
    // A root moved away keeps its watches on the moved folders: let them go.
    for (const auto& entry : root.folders)
        ::inotify_rm_watch (root.queue, entry.first);

    root.folders.clear();
    // From here the root is known only through its parent, until handleEvent sees its name again.
    watchForReturn (root);
}

void InotifyFolderWatcher::watchForReturn (Root& root)
{
    if (root.queue < 0)
        return;

    // For "/music/a" this watches "/music". It fails when the parent is missing as well, and
    // parentWatch is then negative, which means no such watch.
    root.parentWatch = ::inotify_add_watch (root.queue, parentOf (root.path).c_str(), returnEvents);

    if (root.parentWatch < 0)
        log.log ("FolderWatcher:: can't watch for the return of " + root.file.getFullPathName() + ": " + juce::String (std::strerror (errno)));
}

void InotifyFolderWatcher::post (FolderChange::Kind kind, const std::string& path, const std::string& previousPath)
{
    // An empty previous path, the default, stands for a change that isn't a move.
    report ({ kind, toFile (path), previousPath.empty() ? juce::File() : toFile (previousPath) });
}

void InotifyFolderWatcher::wake()
{
    if (wakeEvent >= 0)
    {
        const std::uint64_t one = 1;
        // Adds one to the event's counter, so several wakes before the reader runs become one. The
        // result can be ignored: a write refused because the counter is full finds the event
        // readable already.
        [[maybe_unused]] const auto written = ::write (wakeEvent, &one, sizeof (one));
    }
}

juce::File InotifyFolderWatcher::toFile (const std::string& path)
{
    return juce::File (juce::String::fromUTF8 (path.c_str(), (int) path.size()));
}

} // namespace vexa
