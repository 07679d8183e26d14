/*
 * Gathers everything in memory first and writes to the library only after both walks have
 * finished. run() takes the library hold, rejects a folder that overlaps a source or is no
 * directory, and lets walk() fill the two lists that the tagger then works from. The folder must
 * be set before the thread starts. A stop during the walks therefore leaves no new source behind.
 */
#include "indexing/ScanAndTagJob.h"

#include "indexing/LibraryOperationHold.h"
#include "indexing/LibraryWalk.h"

namespace vexa
{

ScanAndTagJob::ScanAndTagJob (LibraryJobServices& servicesToUse, Overlay* modals, const juce::String& bodyText)
    : ThreadWithModal (title, true, true, modals, stopTimeoutMs, stopText),
      services (servicesToUse),
      tagger (servicesToUse)
{
    if (modals != nullptr && bodyText.isNotEmpty())
        modals->setBodyText (bodyText);
}

ScanAndTagJob::~ScanAndTagJob()
{
    // run() uses the tagger and both lists, so the thread has to end before they are destroyed.
    stopThread (stopTimeoutMs);
}

juce::String ScanAndTagJob::chooseName (const juce::File& folder, const LibraryState& library)
{
    // For Drums/Kicks the name is "Kicks", or "Drums" when a source called "Kicks" exists.
    const auto name = folder.getFileName();
    return library.hasSourceNamed (name) ? folder.getParentDirectory().getFileName() : name;
}

void ScanAndTagJob::run()
{
    LibraryOperationHold hold (services.library);

    if (! hold.take (LibraryOperationHold::forJob (*this, services.sync)))
        return;

    // Tested after the hold is taken, so a job that was waited for has already added its source.
    // The result flag tells the launcher why nothing was added.
    if (services.library.getPathRelation (folder) != LibraryState::Unrelated)
    {
        tagger.getResult().alreadyPartOfLibrary = true;
        return;
    }

    if (! folder.isDirectory())
    {
        services.log.log ("ScanAndTagJob:: Not a folder, nothing added: " + folder.getFullPathName());
        return;
    }

    setStatusMessageNow ("Scanning");

    if (! walk() || threadShouldExit())
        return;

    setStatusMessageNow ("Tagging");

    try
    {
        const auto name = sourceName.isNotEmpty() ? sourceName : chooseName (folder, services.library);
        const auto fileCount = filesFound.size();
        // The order matters: the root folder's row needs the source's id, and the library entry
        // needs both ids.
        const auto sourceId = services.data.sources().createFileSource (folder, name, fileCount, 0, 0, {});
        const auto rootFolderId = services.data.folders().addRootFolder (folder, sourceId);

        FileSourceInfo info;
        info.fileCount = fileCount;
        info.status = SourceStatus::Tagging;
        auto source = services.library.addSource (sourceId, folder, rootFolderId, name, info, true);

        tagger.tagFiles (this, source, foldersFound, filesFound, 0.0, 1.0);
    }
    catch (const std::exception& e)
    {
        services.log.log ("ScanAndTagJob:: Exception adding " + folder.getFullPathName() + " : " + e.what());
    }
}

bool ScanAndTagJob::walk()
{
    foldersFound.clear();
    filesFound.clear();

    // The callback reports progress and, by returning false, asks the walk to stop.
    const auto foldersDone = LibraryWalk::findFolders (folder, foldersFound, services.log, [this] (float estimate)
    {
        setProgress (LibraryWalk::folderShare * estimate);
        return ! threadShouldExit();
    });

    if (! foldersDone)
        return false;

    return LibraryWalk::findAudioFiles (folder, filesFound, services.log, [this] (float estimate)
    {
        if (threadShouldExit())
            return false;

        // Continues where the folder pass ended: an estimate of 0.5 gives folderShare plus half of
        // fileShare.
        setProgress (LibraryWalk::folderShare + LibraryWalk::fileShare * estimate);
        return true;
    });
}

} // namespace vexa
