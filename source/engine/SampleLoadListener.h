#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

class SampleFile;

// What the preview engine tells its owner about a sample it was asked to load.
// The controller implements it (the remove-from-library question, the missing
// mark, the item's measured length and tempo). Called on the message thread.
class SampleLoadListener
{
public:
    virtual ~SampleLoadListener() = default;

    // The file could not be read. message is the question to put to the user
    // ("Couldn't read ... Would you like to remove it from the library
    // database?"); fileId and sourceId are the identity given with the item.
    virtual void sampleLoadFailed (const SampleFile& item, int fileId, int sourceId, const juce::String& message) = 0;

    // The file opened. lengthMs is its length in milliseconds, tempo the
    // item's tempo or the estimate made for an item without one, sampleRate
    // the file's rate: values the owner may copy into its live item.
    virtual void sampleLoaded (const SampleFile& item, int lengthMs, double tempo, double sampleRate)
    {
        juce::ignoreUnused (item, lengthMs, tempo, sampleRate);
    }
};

} // namespace vexa
