#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

class LocalDataService;

// A whole copy of the sample database in one file, rows still in the
// write-ahead log included, taken through SQLite's backup API on the writer
// connection (other writers wait for it). For the export. Any thread.
struct DatabaseSnapshot
{
    // Writes the copy to destination (replaced); false, with a reason, when
    // there is no open database or the copy failed. Nothing is left at
    // destination on failure.
    static bool write (LocalDataService& data, const juce::File& destination, juce::String& problem);
};

} // namespace vexa
