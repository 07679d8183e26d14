#include "online/DownloadFiles.h"

#include "platform/renameFile.h"

namespace vexa
{

juce::File DownloadFiles::getDownloadsFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("downloads");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::String DownloadFiles::safeComponent (const juce::String& name)
{
    juce::String result;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        result += (c < 32 || c == '/' || c == '\\' || c == ':' || c == 127) ? juce::juce_wchar ('_') : c;
    }

    result = result.trim();

    if (result.isEmpty() || result.containsOnly ("."))
        return "_";

    return result;
}

bool DownloadFiles::isInside (const juce::File& file, const juce::File& folder)
{
    // juce::File resolves "." and ".." when it is built from a full path.
    const juce::File resolvedFile (file.getFullPathName());
    const juce::File resolvedFolder (folder.getFullPathName());
    return resolvedFolder.getFullPathName().isNotEmpty() && resolvedFile.isAChildOf (resolvedFolder);
}

bool DownloadFiles::moveIntoPlace (const juce::File& source, const juce::File& target)
{
    if (! source.existsAsFile())
        return false;

    // Same volume: one atomic rename.
    if (renameFile (source, target))
        return true;

    const auto size = source.getSize();
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    const auto staged = temporary.getFile();

    bool copied = false;
    {
        juce::FileInputStream in (source);
        juce::FileOutputStream out (staged);

        if (in.openedOk() && out.openedOk())
        {
            copied = out.writeFromInputStream (in, -1) == size && out.getStatus().wasOk();
        }
    }

    if (! copied || staged.getSize() != size)
        return false; // the temporary file goes with its owner

    if (! renameFile (staged, target))
        return false;

    source.deleteFile();
    return true;
}

} // namespace vexa
