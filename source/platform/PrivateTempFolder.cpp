/*
 * Finds or makes a per-user folder under the system's temporary one and creates files for writing.
 * On POSIX systems root() tries the fixed name first and turns to fallbackFor() when makePrivate()
 * refuses it; folder() builds on whichever root() returned. The fallback folders are remembered in
 * a map that all threads share under a lock.
 */
#include "platform/PrivateTempFolder.h"

#include <map>
#include <mutex>

#if ! JUCE_WINDOWS
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vexa
{

namespace
{
    juce::File systemTemp()
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory);
    }

    juce::String ownName()
    {
#if JUCE_WINDOWS
        return "vexa";
#else
        return "vexa-" + juce::String ((int) geteuid());
#endif
    }

#if ! JUCE_WINDOWS
    // Made private when it is a folder of ours that others could enter (an
    // older version, a loose umask); answers whether it is private now.
    bool makePrivate (const juce::File& folder)
    {
        // The order matters: lstat looks at a link itself, so a link fails the folder test before
        // chmod, which would follow it. A mode of 0750 leaves 050 under the mask 077 and is
        // tightened; 0700 leaves nothing.
        const auto path = folder.getFullPathName();
        if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return false;

        struct stat st {};
        if (::lstat (path.toRawUTF8(), &st) != 0 || ! S_ISDIR (st.st_mode) || st.st_uid != geteuid())
            return false;
        if ((st.st_mode & 077) != 0 && ::chmod (path.toRawUTF8(), 0700) != 0)
            return false;
        // Looked at afresh, because a chmod that reports success does not prove that the mode took
        // hold.
        return PrivateTempFolder::isPrivateFolder (folder);
    }

    // The stand-in when the user's folder cannot be trusted: one fresh folder
    // per temporary folder, for this process's life.
    juce::File fallbackFor (const juce::File& base)
    {
        static std::mutex lock;
        static std::map<juce::String, juce::File> made;
        const std::scoped_lock guard (lock);

        // An entry not made yet is an empty path. A remembered folder that was deleted or opened
        // to others since is replaced by a new one.
        auto& known = made[base.getFullPathName()];
        if (known != juce::File() && PrivateTempFolder::isPrivateFolder (known))
            return known;

        // mkdtemp writes the name it chose over the X's in this string and creates the folder with
        // mode 0700.
        auto pattern = base.getChildFile (ownName() + "-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) == nullptr)
            return {};
        known = juce::File (juce::String (pattern));
        return known;
    }
#endif
} // namespace

// root() may return a different folder when it had to fall back.
juce::File PrivateTempFolder::rootLocation()
{
    return systemTemp().getChildFile (ownName());
}

bool PrivateTempFolder::isPrivateFolder (const juce::File& folder)
{
#if JUCE_WINDOWS
    return folder.isDirectory() && ! folder.isSymbolicLink();
#else
    struct stat st {};
    return ::lstat (folder.getFullPathName().toRawUTF8(), &st) == 0 && S_ISDIR (st.st_mode) && st.st_uid == geteuid()
           && (st.st_mode & 077) == 0;
#endif
}

juce::File PrivateTempFolder::root()
{
    const auto folder = rootLocation();
#if JUCE_WINDOWS
    // The system's temporary folder is the user's own already.
    folder.createDirectory();
    return folder;
#else
    if (makePrivate (folder))
        return folder;
    return fallbackFor (systemTemp());
#endif
}

juce::File PrivateTempFolder::folder (const juce::String& name)
{
    const auto base = root();
    // No folder could be had; the caller gets an empty path and must check for it.
    if (base == juce::File())
        return {};

    const auto child = base.getChildFile (name);
#if JUCE_WINDOWS
    child.createDirectory();
#else
    makePrivate (child);
#endif
    return child;
}

std::unique_ptr<juce::FileOutputStream> PrivateTempFolder::createNewFile (const juce::File& file)
{
#if ! JUCE_WINDOWS
    // O_EXCL makes the call fail when anything already has the name, even a dangling link.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    ::close (fd);
#else
    if (file.exists())
        return nullptr;
#endif
    auto out = std::make_unique<juce::FileOutputStream> (file);
    if (! out->openedOk())
        return nullptr;
    return out;
}

} // namespace vexa
