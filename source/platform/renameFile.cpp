#include "platform/renameFile.h"

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <cstdio>
#endif

namespace vexa
{

bool renameFile (const juce::File& from, const juce::File& to)
{
#if JUCE_WINDOWS
    // The narrow C call reads the ANSI code page, not UTF-8, and refuses an
    // existing target.
    return MoveFileExW (from.getFullPathName().toWideCharPointer(), to.getFullPathName().toWideCharPointer(),
                        MOVEFILE_REPLACE_EXISTING)
           != 0;
#else
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
#endif
}

} // namespace vexa
