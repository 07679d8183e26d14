/*
 * Merges the sources that overlap newRoot into one and then refreshes that one. run sums their
 * counts, takes the hold and lets mergeSources move the rows inside a savepoint. The merged source
 * then goes through the base class's detection and applying, where folders between the old roots
 * turn up as new. newRoot must be set before the job starts.
 */
#include "indexing/ReplaceLibrariesJob.h"

#include "indexing/LibraryOperationHold.h"
#include "indexing/ScanAndTagJob.h"

namespace vexa
{

ReplaceLibrariesJob::ReplaceLibrariesJob (LibraryJobServices& servicesToUse, Overlay* modals)
    : RefreshReplaceCommon (servicesToUse, modals, title, nullptr)
{
}

ReplaceLibrariesJob::~ReplaceLibrariesJob()
{
    stopThread (stopTimeoutMs);
}

void ReplaceLibrariesJob::run()
{
    auto& result = tagger.getResult();
    replacedSources = services.library.getSourcesOverlapping (newRoot);
    result.replaced = true;
    result.replacedFileCount = 0;
    result.replacedTaggedCount = 0;

    for (const auto& source : replacedSources)
    {
        // These sums become the counts the new source is created with, so the merge needn't count
        // rows again.
        result.replacedFileCount += source->getFileCount();
        result.replacedTaggedCount += source->getTaggedCount();
    }

    LibraryOperationHold hold (services.library);

    if (! hold.take (LibraryOperationHold::forJob (*this, services.sync)))
        return;

    const auto newSource = mergeSources (ScanAndTagJob::chooseName (newRoot, services.library));

    if (newSource == nullptr)
    {
        // Nothing was merged: the sources stay as they were.
        replacedSources.clear();
        return;
    }

    setTitle ("Scanning");
    const auto changes = findChangedSources ({ newSource });

    if (! changes.empty() && ! shouldStop())
    {
        setTitle ("Tagging");
        processSourceChanges (changes, true);
    }
}

LibraryState::SourcePtr ReplaceLibrariesJob::mergeSources (const juce::String& name)
{
    auto& data = services.data;
    const auto& result = tagger.getResult();
    int sourceId = 0, rootFolderId = 0;

    // The inner handler undoes a failed merge; the outer one catches a failure to open the
    // savepoint or to roll it back. Both return null, which run takes as nothing merged.
    try
    {
        data.writer().savepoint (savepointName);

        try
        {
            sourceId = data.sources().createFileSource (newRoot, name, result.replacedFileCount, result.replacedTaggedCount, 0, {});
            rootFolderId = data.folders().addRootFolder (newRoot, sourceId);
            const auto rootLength = newRoot.getFullPathName().length();

            for (const auto& source : replacedSources)
            {
                // The path from the new root to the old one, with a closing separator: /Music and
                // /Music/Drums/Kits give Drums/Kits/. The + 1 skips the separator after the new
                // root.
                const auto prefix = source->getRoot().getFullPathName().substring (rootLength + 1)
                                    + juce::File::getSeparatorString();
                data.sources().moveFoldersToSource (source->getId(), sourceId);
                // The old root hung from nothing: the tree is read from the new
                // root down, so it and the folders between would be lost from it.
                data.folders().attachToParent (source->getRoot(), sourceId);
                data.sources().rebaseSourceFileTagPaths (prefix, source->getId(), sourceId);
                data.sources().rebaseSourceFilePaths (prefix, source->getId(), sourceId);
                // The old row goes last, as the moves above still select by its id.
                data.sources().removeSourceRow (source->getId());
            }

            data.writer().releaseSavepoint (savepointName);
        }
        catch (const std::exception& e)
        {
            services.log.log ("ReplaceLibrariesJob:: Replacing rolled back: " + juce::String (e.what()));
            data.writer().rollbackToSavepoint (savepointName);
            // Rolling back undoes the changes but leaves the savepoint open, so it has to be
            // released as well.
            data.writer().releaseSavepoint (savepointName);
            return nullptr;
        }
    }
    catch (const std::exception& e)
    {
        services.log.log ("ReplaceLibrariesJob:: Exception replacing libraries : " + juce::String (e.what()));
        return nullptr;
    }

    // Registered only once the rows are committed, so memory never holds a
    // source the database rolled back.
    FileSourceInfo info;
    info.fileCount = result.replacedFileCount;
    info.taggedCount = result.replacedTaggedCount;
    info.status = SourceStatus::UpToDate;
    return services.library.addSource (sourceId, newRoot, rootFolderId, name, info, true);
}

} // namespace vexa
