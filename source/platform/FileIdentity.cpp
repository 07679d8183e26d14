/*
 * Identifies a file by the device and inode numbers stat gives after following links, and resolves
 * paths with realpath.
 */
#include "platform/FileIdentity.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace vexa
{

std::optional<FileIdentity> FileIdentity::of (const juce::File& file)
{
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;

    return FileIdentity { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino };
}

juce::File FileIdentity::realPathOf (const juce::File& file)
{
    // Given null, realpath allocates the result itself, so it must be released with free.
    std::unique_ptr<char, decltype (&std::free)> real (::realpath (file.getFullPathName().toRawUTF8(), nullptr), &std::free);
    return real == nullptr ? juce::File() : juce::File (juce::String::fromUTF8 (real.get()));
}

} // namespace vexa
