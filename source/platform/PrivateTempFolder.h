#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vexa
{

// The user's own folder inside the system's temporary folder, for what the
// product keeps there (pack downloads, previews, cover thumbnails): the system
// folder is shared by every user of the machine, so anything placed directly
// in it could be planted or raced by another one. The folder ("vexa-<uid>")
// is created 0700; one that is a link, belongs to someone else or cannot be
// made private is never used, and a fresh folder of this process's own takes
// its place. Any thread.
class PrivateTempFolder
{
public:
    // The user's folder, created and checked.
    static juce::File root();
    // A folder of that name inside it, created 0700 (and checked) when missing.
    static juce::File folder (const juce::String& name);
    // Where root() is, without touching the disk (for naming files, not writing them).
    static juce::File rootLocation();

    // Creates the file anew for writing: never through a link or a file
    // someone placed at the path, which makes it fail. Null on failure.
    static std::unique_ptr<juce::FileOutputStream> createNewFile (const juce::File& file);

    // True when the path is a folder (not a link) of this user that no one else may enter.
    static bool isPrivateFolder (const juce::File& folder);
};

} // namespace vexa
