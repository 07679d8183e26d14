/*
 * Fills the attributes through juce::File's own queries; a path that doesn't exist gives the
 * defaults.
 */
#include "platform/FileAttributes.h"

namespace vexa
{

FileAttributes FileAttributes::read (const juce::File& file)
{
    if (! file.exists())
        return {};

    return { ! file.isDirectory(), file.getSize(), file.getLastModificationTime().toMilliseconds(),
             file.getCreationTime().toMilliseconds() };
}

} // namespace vexa
