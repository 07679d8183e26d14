/*
 * Reads the modification time with stat, which follows links, and joins seconds and nanoseconds
 * into milliseconds.
 */
#include "platform/FileTimes.h"

#include <sys/stat.h>

namespace vexa
{

juce::int64 getModificationTimeMs (const juce::File& file)
{
    struct stat info;

    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;

    return (juce::int64) info.st_mtim.tv_sec * 1000 + (juce::int64) info.st_mtim.tv_nsec / 1000000;
}

} // namespace vexa
