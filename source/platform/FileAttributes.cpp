#include "platform/FileAttributes.h"

#include <sys/stat.h>

namespace vexa
{

FileAttributes FileAttributes::read (const juce::File& file)
{
    struct stat info;
    const auto path = file.getFullPathName();

    if (path.isEmpty() || stat (path.toRawUTF8(), &info) != 0)
        return {};

    // The framework's reading on this platform: the status change stands for
    // the creation, whole seconds both.
    return { ! S_ISDIR (info.st_mode), (juce::int64) info.st_size, (juce::int64) info.st_mtime * 1000,
             (juce::int64) info.st_ctime * 1000 };
}

} // namespace vexa
