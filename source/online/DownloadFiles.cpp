#include "online/DownloadFiles.h"

#include "platform/PrivateTempFolder.h"
#include "platform/renameFile.h"

#if ! JUCE_WINDOWS
#include <climits>
#include <cstdlib>
#endif

namespace vexa
{

juce::File DownloadFiles::getDownloadsFolder()
{
    // The user's own: an archive found there is taken as downloaded already.
    return PrivateTempFolder::folder ("downloads");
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

juce::String DownloadFiles::shortenComponent (const juce::String& name)
{
    if (name.getNumBytesAsUTF8() <= (size_t) maxComponentBytes)
        return name;

    // The extension stays, and a hash of the whole name keeps two long names
    // that share their start apart; the same name always gives the same result.
    const auto dot = name.lastIndexOfChar ('.');
    const auto extension = dot > 0 && name.length() - dot <= 16 ? name.substring (dot) : juce::String();
    const auto mark = "~" + juce::String::toHexString (name.hashCode64()).paddedLeft ('0', 16);
    auto stem = name.dropLastCharacters (extension.length());
    while (stem.isNotEmpty() && (stem + mark + extension).getNumBytesAsUTF8() > (size_t) maxComponentBytes)
        stem = stem.dropLastCharacters (1);
    return stem + mark + extension;
}

#if ! JUCE_WINDOWS
namespace
{
    // Where a path really is, every link on it resolved; empty when it does not exist.
    juce::File realPathOf (const juce::File& file)
    {
        char resolved[PATH_MAX];
        if (::realpath (file.getFullPathName().toRawUTF8(), resolved) == nullptr)
            return {};
        return juce::File (juce::String::fromUTF8 (resolved));
    }
}
#endif

bool DownloadFiles::isInside (const juce::File& file, const juce::File& folder)
{
    // juce::File resolves "." and ".." when it is built from a full path.
    const juce::File resolvedFile (file.getFullPathName());
    const juce::File resolvedFolder (folder.getFullPathName());
    if (resolvedFolder.getFullPathName().isEmpty() || ! resolvedFile.isAChildOf (resolvedFolder))
        return false;

#if ! JUCE_WINDOWS
    // A link already inside the folder must not lead out of it: the nearest
    // folder on the way that exists is judged where it really is. (The file
    // itself is replaced by a rename, never written through.)
    const auto realFolder = realPathOf (resolvedFolder);
    if (realFolder == juce::File())
        return true;

    auto existing = resolvedFile.getParentDirectory();
    while (existing != resolvedFolder && ! existing.exists() && existing != existing.getParentDirectory())
        existing = existing.getParentDirectory();

    const auto realExisting = realPathOf (existing);
    return realExisting != juce::File() && (realExisting == realFolder || realExisting.isAChildOf (realFolder));
#else
    return true;
#endif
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
