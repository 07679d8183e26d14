#include "engine/InstanceLockFile.h"

#include <windows.h>

namespace vexa
{

InstanceLockFile::InstanceLockFile (juce::File fileToLock)
    : file (std::move (fileToLock))
{
}

InstanceLockFile::~InstanceLockFile()
{
    if (descriptor >= 0)
        CloseHandle ((HANDLE) descriptor);
}

InstanceLockFile::Result InstanceLockFile::tryAcquire()
{
    if (isHeld())
        return Result::acquired;

    if (file == juce::File() || ! file.getParentDirectory().createDirectory().wasOk())
        return Result::unavailable;

    // Not inheritable: a child the host starts must not keep the lock.
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                     nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return Result::unavailable;

    // A lock belongs to its handle: a second one conflicts even in this process.
    OVERLAPPED whole {};

    if (LockFileEx (handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole) == 0)
    {
        const bool busy = GetLastError() == ERROR_LOCK_VIOLATION;
        CloseHandle (handle);
        return busy ? Result::heldElsewhere : Result::unavailable;
    }

    descriptor = (juce::pointer_sized_int) handle;
    return Result::acquired;
}

} // namespace vexa
