/*
 * Takes the lock with flock on a descriptor that stays open for the object's life, since closing
 * it is what releases the lock.
 */
#include "engine/InstanceLockFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vexa
{

InstanceLockFile::InstanceLockFile (juce::File fileToLock)
    : file (std::move (fileToLock))
{
}

InstanceLockFile::~InstanceLockFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

InstanceLockFile::Result InstanceLockFile::tryAcquire()
{
    if (isHeld())
        return Result::acquired;

    if (file == juce::File() || ! file.getParentDirectory().createDirectory().wasOk())
        return Result::unavailable;

    // Close-on-exec: a child the host starts must not inherit, and so keep, the lock.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);

    if (fd < 0)
        return Result::unavailable;

    // LOCK_NB makes a held lock fail at once instead of blocking the caller.
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        // Read errno before close, which may overwrite it.
        const bool busy = errno == EWOULDBLOCK;
        ::close (fd);
        return busy ? Result::heldElsewhere : Result::unavailable;
    }

    // Stored only once locked, so isHeld never reports a merely opened file.
    descriptor = fd;
    return Result::acquired;
}

} // namespace vexa
