#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// Where the store's downloads are staged and how they reach their place.
// Any thread.
namespace DownloadFiles
{
    // "downloads" inside the user's own temporary folder (PrivateTempFolder),
    // created when missing (a failure to create it is ignored).
    juce::File getDownloadsFolder();

    // A name from the server as one path component of our own: separators,
    // drive colons and control characters become "_", and a name that is
    // empty or only dots becomes "_". It can never lead out of its folder.
    juce::String safeComponent (const juce::String& name);

    // True when file lies strictly below folder, compared by whole path
    // components after "." and ".." have been resolved, and, where the way
    // there exists already, with its links resolved too.
    bool isInside (const juce::File& file, const juce::File& folder);

    // A name component no file system refuses for its length: longer ones
    // keep their start and extension and get a hash of the whole name.
    juce::String shortenComponent (const juce::String& name);
    constexpr int maxComponentBytes = 200;

    // Puts source on target, replacing it, so that target is at every moment
    // either the old file or the whole new one: a rename when both are on one
    // volume, else a copy to a temporary name beside target, checked for its
    // size, then renamed. source is gone afterwards only on success.
    bool moveIntoPlace (const juce::File& source, const juce::File& target);
} // namespace DownloadFiles

} // namespace vexa
