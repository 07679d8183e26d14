/*
 * Reads the last write time by path, and opens a handle only when the path is a link whose target
 * has to be asked instead. Both ways leave the time in the same field for one conversion at the
 * end.
 */
#include "platform/FileTimes.h"

#include <windows.h>

namespace vexa
{

juce::int64 getModificationTimeMs (const juce::File& file)
{
    WIN32_FILE_ATTRIBUTE_DATA info {};

    const auto path = file.getFullPathName();

    if (GetFileAttributesExW (path.toWideCharPointer(), GetFileExInfoStandard, &info) == 0)
        return 0;

    // A link's own time is not its target's: read the target's, as stat does.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    {
        const auto handle = CreateFileW (path.toWideCharPointer(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

        if (handle == INVALID_HANDLE_VALUE)
            return 0;

        // Overwrites the link's own time.
        const auto ok = GetFileTime (handle, nullptr, nullptr, &info.ftLastWriteTime) != 0;
        CloseHandle (handle);

        if (! ok)
            return 0;
    }

    // 100-nanosecond steps since 1601.
    const auto ticks = ((juce::int64) info.ftLastWriteTime.dwHighDateTime << 32) | (juce::int64) info.ftLastWriteTime.dwLowDateTime;
    constexpr juce::int64 ticksFrom1601To1970 = 116444736000000000LL;
    // A millisecond is 10000 steps: 116444736000020000 ticks are 20000 past the start of 1970 and
    // give 2.
    return (ticks - ticksFrom1601To1970) / 10000;
}

} // namespace vexa
