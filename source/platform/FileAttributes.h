#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// What a scan stores of an audio file, read in one call to the system rather
// than one per attribute: whether it is a file, its size, and its last
// modification and creation times in milliseconds as the framework reads them
// (whole seconds). All 0 when it can't be read. Any thread.
struct FileAttributes
{
    bool isFile = false;
    juce::int64 size = 0;
    juce::int64 modifiedMs = 0;
    juce::int64 createdMs = 0;

    static FileAttributes read (const juce::File& file);
};

} // namespace vexa
