/*
 * Locates the per-user folder and, in it or through a marker file, the database. Both lookups go
 * to the disk on each call, and getDatabaseFile() begins with getDataFolder(), so asking for the
 * database may also create the folder or report a failure. The failure reporter is shared between
 * threads and guarded by a mutex.
 */
#include "state/DataFolder.h"

#include "platform/MainLog.h"
#include "platform/OwnFile.h"

#include <mutex>

namespace vexa
{

namespace
{
    std::mutex reporterMutex;
    // Hold reporterMutex while using the returned reference.
    DataFolderFailureReporter& reporterSlot()
    {
        static DataFolderFailureReporter reporter;
        return reporter;
    }
}

void setDataFolderFailureReporter (DataFolderFailureReporter reporter)
{
    const std::lock_guard<std::mutex> lock (reporterMutex);
    reporterSlot() = std::move (reporter);
}

juce::File getDataFolder()
{
    auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

   #if JUCE_MAC
    // On macOS JUCE gives the user's Library folder here, so "Application Support" has to be
    // added.
    auto folder = base.getChildFile ("Application Support").getChildFile (dataFolder::folderName);
   #else
    auto folder = base.getChildFile (dataFolder::folderName);
   #endif

    if (folder.getFullPathName().isNotEmpty() && folder.exists())
        return folder;

    if (folder.createDirectory().wasOk())
        return folder;

    const juce::String message = juce::String (dataFolder::failureMessage) + VEXA_COMPANY_EMAIL;

    // Copied under the lock but called after its release: a reporter that calls
    // setDataFolderFailureReporter() would otherwise lock the same mutex twice.
    DataFolderFailureReporter reporter;
    {
        const std::lock_guard<std::mutex> lock (reporterMutex);
        reporter = reporterSlot();
    }

    if (reporter != nullptr)
        reporter (dataFolder::failureTitle, message);

    juce::SharedResourcePointer<MainLog>()->log ("DataFolder:: " + juce::String (dataFolder::failureTitle)
                                                 + ": " + folder.getFullPathName() + " " + message);
    return {};
}

juce::File getDatabaseFile()
{
    const auto dataFolderPath = getDataFolder();
    const auto marker = dataFolderPath.getChildFile (dataFolder::userDbLocationMarker);

    juce::String text;
    const auto read = OwnFile::readText (marker, text);

    // A missing marker is no error and leads to the default path without a log entry.
    if (read != OwnFile::Result::ok && read != OwnFile::Result::missing)
    {
        // Not a path anyone wrote: the database stays in the data folder.
        const auto aside = OwnFile::setAside (marker, marker.getFileName() + ".unreadable");
        juce::SharedResourcePointer<MainLog>()->log ("DataFolder:: " + marker.getFullPathName() + " " + OwnFile::describe (read)
                                                     + (aside != juce::File() ? "; set aside as " + aside.getFileName() : juce::String())
                                                     + "; the database stays in the data folder");
    }
    else if (read == OwnFile::Result::ok)
    {
        // Taken exactly as written: a trailing line break names another path.
        if (text.isNotEmpty() && juce::File::isAbsolutePath (text))
        {
            const juce::File redirected (text);

            // A redirect to a folder that is gone, say on an unplugged drive, falls back to the
            // data folder.
            if (redirected.getFullPathName().isNotEmpty() && redirected.exists())
                return redirected.getChildFile (dataFolder::databaseFileName);
        }
    }

    return dataFolderPath.getChildFile (dataFolder::databaseFileName);
}

} // namespace vexa
