#include "indexing/LibraryWalk.h"

namespace vexa
{

namespace
{
    constexpr auto followLinks = juce::File::FollowSymlinks::noCycles;

    void logUnreadable (const juce::File& folder, MainLog& log)
    {
        if (folder.isDirectory() && ! folder.hasReadAccess())
            log.log ("LibraryWalk:: Skipping a folder that can't be read: " + folder.getFullPathName());
    }
}

bool LibraryWalk::hasAudioExtension (const juce::String& fileName)
{
    static const juce::StringArray extensions { ".wav", ".aif", ".aiff", ".ogg", ".flac", ".mp3" };
    const auto dot = fileName.lastIndexOfChar ('.');
    return dot >= 0 && extensions.contains (fileName.substring (dot), true);
}

bool LibraryWalk::findFolders (const juce::File& root, juce::Array<juce::File>& folders, MainLog& log, const Step& afterEach)
{
    logUnreadable (root, log);

    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findDirectories, followLinks))
    {
        const auto folder = entry.getFile();
        logUnreadable (folder, log);
        folders.add (folder);

        if (afterEach && ! afterEach (entry.getEstimatedProgress()))
            return false;
    }

    return true;
}

bool LibraryWalk::findAudioFiles (const juce::File& root, juce::Array<juce::File>& files, MainLog&, const Step& beforeEach)
{
    // Every file is listed and filtered here: the framework's wildcards follow
    // the platform's case rules, and extensions must match in any case.
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFiles, followLinks))
    {
        if (beforeEach && ! beforeEach (entry.getEstimatedProgress()))
            return false;

        const auto file = entry.getFile();
        const auto name = file.getFileName();

        if (hasAudioExtension (name) && ! isSkippedName (name))
            files.add (file);
    }

    return true;
}

bool LibraryWalk::listAudioFiles (const juce::File& folder, juce::Array<juce::File>& files, const std::function<bool()>& shouldStop)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles, followLinks))
    {
        if (shouldStop && shouldStop())
            return false;

        const auto file = entry.getFile();
        const auto name = file.getFileName();

        if (hasAudioExtension (name) && ! isSkippedName (name))
            files.add (file);
    }

    return true;
}

int LibraryWalk::countAudioEntries (const juce::File& folder)
{
    int count = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles, followLinks))
        if (hasAudioExtension (entry.getFile().getFileName()))
            ++count;

    return count;
}

} // namespace vexa
