#pragma once

#include "platform/MainLog.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

namespace vexa
{

// The directory walks of the library jobs. Only directory entries are read;
// no audio file is opened. Audio files are told by their extension, whatever
// its case ("LOOP.WAV"), and names beginning "._" (resource forks) are left
// out. Hidden entries are included; symbolic links are followed, loops not.
// A folder that can't be listed is skipped with a log line.
class LibraryWalk
{
public:
    // Called with the walk's estimated progress (0 to 1); false stops the walk.
    using Step = std::function<bool (float estimatedProgress)>;

    // Every folder below the root, in walk order. False when stopped.
    static bool findFolders (const juce::File& root, juce::Array<juce::File>& folders, MainLog& log, const Step& afterEach = {});
    // Every audio file below the root, in walk order; the step runs before each file. False when stopped.
    static bool findAudioFiles (const juce::File& root, juce::Array<juce::File>& files, MainLog& log, const Step& beforeEach = {});
    // Every folder at or below the root with its number of entries named like
    // audio ("._" names included), in one listing per folder. False when stopped.
    static bool countAudioEntriesBelow (const juce::File& root, std::map<juce::String, int>& counts, MainLog& log,
                                        const Step& afterEach = {});
    // The audio files directly in a folder, in listing order. False when stopped.
    static bool listAudioFiles (const juce::File& folder, juce::Array<juce::File>& files, const std::function<bool()>& shouldStop = {});
    // Entries directly in a folder named like audio, "._" names included.
    static int countAudioEntries (const juce::File& folder);

    static bool isSkippedName (const juce::String& fileName) { return fileName.startsWith (skippedPrefix); }

    static constexpr const char* audioWildcards = "*.wav;*.aif;*.aiff;*.ogg;*.flac;*.mp3";
    static constexpr const char* skippedPrefix = "._";
    static constexpr float folderShare = 0.2f;
    static constexpr float fileShare = 0.8f;
};

} // namespace vexa
