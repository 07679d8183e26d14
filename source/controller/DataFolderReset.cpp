/*
 * Deletes the data folder from the leaves upwards and collects what could not be deleted instead
 * of stopping there. The paths are looked up first, then a database outside the folder is removed
 * with its log files, and the folder itself goes last.
 */
#include "controller/DataFolderReset.h"

#include "state/DataFolder.h"

namespace vexa
{

namespace
{
void deleteInto (const juce::File& file, juce::Array<juce::File>& kept)
{
    if (file.exists() && ! file.deleteRecursively())
        kept.add (file);
}

// deleteRecursively stops at the first failure; this goes on with the rest.
void deleteTree (const juce::File& folder, juce::Array<juce::File>& kept)
{
    // A link to a folder is removed as a single entry and not descended into, so the files it
    // points to stay.
    if (! folder.isDirectory() || folder.isSymbolicLink())
    {
        deleteInto (folder, kept);
        return;
    }

    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                    juce::File::FollowSymlinks::no))
        deleteTree (child, kept);

    // Fails while a child is left, so one kept file also puts each folder above it on the list.
    if (! folder.deleteFile())
        kept.add (folder);
}
} // namespace

juce::Array<juce::File> DataFolderReset::deleteEverything()
{
    juce::Array<juce::File> kept;

    // Read before the folder that holds the redirection goes.
    const auto database = getDatabaseFile();
    const auto folder = getDataFolder();

    if (folder == juce::File())
        return kept;

    if (! database.isAChildOf (folder))
        for (const auto& file : { database, juce::File (database.getFullPathName() + walSuffix),
                                  juce::File (database.getFullPathName() + shmSuffix) })
            deleteInto (file, kept);

    deleteTree (folder, kept);
    return kept;
}

} // namespace vexa
