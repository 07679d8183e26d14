/*
 * Tags files and stores them with their tags, in bulk for a library scan, singly for a new file,
 * or again for files already stored. tagFiles wraps the whole run in one savepoint, adds the
 * folder rows, and lets matchAndStoreFiles match each file and store in batches; the counts on the
 * source then decide its status. addNewFile finds the source itself, makes sure of the folder rows
 * and uses tagFile. Scans, single files and retagging take their tags from getTagsForFile, so they
 * match alike.
 */
#include "indexing/Tagger.h"

#include "database/BulkWritePageCache.h"
#include "state/DataFolder.h"

#include <cstdio>
#include <stdexcept>

namespace vexa
{

bool Tagger::wordMatchingSelected()
{
    const auto dataFolder = getDataFolder();
    return dataFolder != juce::File() && dataFolder.getChildFile (Tagger::useRegexMarker).exists();
}

namespace
{
    // Six significant digits, as the usage event has always sent the size.
    juce::String sizeText (float size)
    {
        // Larger sizes lose digits: 1200 gives "1200", but 1234567 gives "1.23457e+06".
        char text[32];
        std::snprintf (text, sizeof (text), "%g", (double) size);
        return text;
    }

    bool asked (ThreadWithModal* job, juce::Thread* abortThread)
    {
        return (job != nullptr && job->threadShouldExit()) || (abortThread != nullptr && abortThread->threadShouldExit());
    }

    constexpr int busyBits = SourceStatus::UpToDate | SourceStatus::Scanning | SourceStatus::Tagging | SourceStatus::Analysing;

    // Clears the four state bits before setting one, so a source has a single state at a time;
    // other bits of the status are kept.
    int withBusyState (int status, int state) { return (status & ~busyBits) | state; }
}

Tagger::Tagger (LibraryJobServices& servicesToUse)
    : services (servicesToUse),
      matcher (servicesToUse.tags, servicesToUse.log),
      useRegex (wordMatchingSelected())
{
}

Tagger::~Tagger() = default;

std::vector<TagNode::Ptr> Tagger::getTagsForFile (const FileSource& source, const juce::File& file)
{
    // The root folder's own name is among the words matched.
    const auto stopFolder = source.getRoot().getParentDirectory().getFullPathName();
    return matcher.getTagsForPath (file.getFullPathName(), stopFolder, useRegex);
}

// The outer try covers the savepoint itself, the inner one the work within it. An exception that
// reaches the inner one undoes the run's database writes. A request to stop is no exception:
// matchAndStoreFiles returns normally, and what it stored is kept.
void Tagger::tagFiles (ThreadWithModal* job, const std::shared_ptr<FileSource>& sourcePtr, const juce::Array<juce::File>& folders,
                       const juce::Array<juce::File>& files, double start, double span, juce::Thread* abortThread)
{
    jassert (sourcePtr != nullptr);
    auto& source = *sourcePtr;
    progressStart = start;
    progressSpan = span;

    std::map<juce::File, int> folderCounts;

    // A folder's files come together: counted in a run, looked up once a run.
    for (int i = 0; i < files.size();)
    {
        const auto folder = files.getReference (i).getParentDirectory();
        int run = 1;

        while (i + run < files.size() && files.getReference (i + run).getParentDirectory() == folder)
            ++run;

        // Added, not assigned, because a folder may come up again later in the list: runs of 3 and
        // 2 files of one folder make 5.
        folderCounts[folder] += run;
        i += run;
    }

    auto& data = services.data;

    try
    {
        data.writer().savepoint (savepointName);
        const BulkWritePageCache bulkWrite (data.writer());

        try
        {
            data.folders().addFolders (source, folders, folderCounts);
            source.setStatus (withBusyState (source.getStatus(), SourceStatus::Tagging));

            services.log.log ("Tagger:: About to tag files. Source has " + juce::String (source.getFileCount()) + " total. "
                              + juce::String (source.getTaggedCount()) + " are already tagged");

            matchAndStoreFiles (job, source, files, abortThread);

            services.log.log ("Tagger:: File tagging complete : " + juce::String (source.getTaggedCount()) + " tagged files in total.");

            auto status = source.getStatus();

            // With 100 files, all tagged and 40 analysed, the source goes on to Analysing, and
            // with 100 analysed to UpToDate. With fewer tagged than files it stays at Tagging.
            if (source.getFileCount() == source.getTaggedCount())
            {
                result.complete = true;
                status = withBusyState (status, source.getAnalysedCount() == source.getFileCount() ? SourceStatus::UpToDate
                                                                                                  : SourceStatus::Analysing);
            }

            data.sources().setSourceStatus (source.getId(), status);
            source.setStatus (status);
            data.sources().storeFileCounts (source.getId(), source.getFileCount(), source.getTaggedCount());
            data.writer().releaseSavepoint (savepointName);
        }
        catch (const std::exception& e)
        {
            services.log.log ("Tagger:: Tagging rolled back: " + juce::String (e.what()));
            data.writer().rollbackToSavepoint (savepointName);
            // Rolling back to a savepoint leaves it open, so it has to be released as well.
            data.writer().releaseSavepoint (savepointName);
        }
    }
    catch (const std::exception& e)
    {
        services.log.log ("Tagger:: Exception in tagging savepoint : " + juce::String (e.what()));
    }

    result.source = sourcePtr;
}

void Tagger::matchAndStoreFiles (ThreadWithModal* job, FileSource& source, const juce::Array<juce::File>& files,
                                 juce::Thread* abortThread)
{
    const auto numFiles = (float) files.size();
    const auto startTime = juce::Time::getMillisecondCounter();
    std::map<int, int> tagCounts;
    int successCount = 0, failCount = 0;

    // Matched files are stored a batch at a time, in list order; what a file
    // counts follows only once the database took it.
    std::vector<LibraryFileStore::ScannedFile> batch;
    // Runs parallel to batch: entry i holds the tag ids that file i will count for.
    std::vector<std::vector<int>> batchCounts;
    batch.reserve ((size_t) storeBatchSize);
    batchCounts.reserve ((size_t) storeBatchSize);

    auto storeBatch = [&]
    {
        if (batch.empty())
            return;

        // Both lists are emptied before the database is called. If that call throws, the
        // storeBatch in the handler below finds nothing and does not send the same files again.
        const auto scanned = std::move (batch);
        const auto counts = std::move (batchCounts);
        batch.clear();
        batchCounts.clear();
        const auto stored = services.data.files().addLocalFiles (source, scanned);

        for (size_t i = 0; i < scanned.size(); ++i)
        {
            if (stored[i])
            {
                // A file the database refused carries no tag rows, so it adds no uses.
                for (auto id : counts[i])
                    ++tagCounts[id];
            }
            else
            {
                result.notAddedFiles.add (scanned[i].file);
            }
        }
    };

    try
    {
        for (const auto& file : files)
        {
            if (asked (job, abortThread))
            {
                // The files matched before the request are stored, as each was when it was matched.
                storeBatch();
                return;
            }

            auto tags = getTagsForFile (source, file);
            // The key is the number of tags found, so bucket 0 holds the files without one.
            ++result.tagsPerFileHistogram[(int) tags.size()];

            std::vector<int> countedIds;

            // One usable tag is enough, and then all the file's tags are counted, the others too.
            if (std::any_of (tags.begin(), tags.end(), isUsable))
            {
                for (const auto& tag : tags)
                    countedIds.push_back (tag->getId());

                ++successCount;
            }
            else
            {
                // A file without a usable tag counts for the untagged id alone, though the tags it
                // did get still go to the store with it.
                result.untaggedFiles.add (file);
                ++failCount;
                countedIds.push_back (TagNode::untaggedId);

                // A file with two tags, neither usable, is counted in bucket 2 and in bucket 0.
                // Without tags it is in bucket 0 already and is not counted twice.
                if (! tags.empty())
                    ++result.tagsPerFileHistogram[0];
            }

            batch.push_back ({ file, std::move (tags) });
            batchCounts.push_back (std::move (countedIds));

            // Once this is reached the batch goes out; the smaller rest is stored after the loop.
            if ((int) batch.size() >= storeBatchSize)
                storeBatch();

            if (job != nullptr)
                job->setProgress ((source.getTaggedCount() / (double) numFiles) * progressSpan + progressStart);

            // Held at the file count, because tagFiles takes equality of the two counts as the
            // sign that tagging is complete.
            source.setTaggedCount (juce::jmin (source.getFileCount(), source.getTaggedCount() + 1));
        }

        storeBatch();

        if (services.usageEvents != nullptr)
        {
            int tagsAdded = 0;

            for (const auto& entry : tagCounts)
                tagsAdded += entry.second;

            // The raw object is owned from the moment juce::var takes it, which counts references
            // and frees it.
            auto* event = new juce::DynamicObject();
            event->setProperty ("librarySize", sizeText (numFiles));
            event->setProperty ("successTaggedFilesCount", juce::String (successCount));
            event->setProperty ("failTaggedFilesCount", juce::String (failCount));
            event->setProperty ("timeTaken", juce::String ((int) (juce::Time::getMillisecondCounter() - startTime)));
            event->setProperty ("tagsAdded", juce::String (tagsAdded));
            services.usageEvents->logEvent (UsageEvents::taggingRunEvent, juce::var (event));
        }
    }
    catch (const std::exception& e)
    {
        // The files before the one that failed are stored.
        storeBatch();
        // The exception ends here, so tagFiles goes on to write the status and keeps the stored
        // files. Only one thrown by the storeBatch above leaves this handler and makes tagFiles
        // roll back.
        services.log.log ("RefreshLibraryJob:: Exception in tagging : " + juce::String (e.what()));
    }

    services.log.log ("RefreshLibraryJob:: Matching complete.");
    services.data.fileTags().addTagCounts (tagCounts);
}

// Returns false when the database did not add the file; the tag counts are raised only after it
// did, so a refused file adds no uses.
bool Tagger::tagFile (const FileSource& source, const juce::File& file)
{
    const auto tags = getTagsForFile (source, file);
    std::map<int, int> tagCounts;

    if (std::any_of (tags.begin(), tags.end(), isUsable))
    {
        for (const auto& tag : tags)
            ++tagCounts[tag->getId()];
    }
    else
    {
        ++tagCounts[TagNode::untaggedId];
    }

    if (! services.data.files().addLocalFile (file, source, tags))
        return false;

    services.data.fileTags().addTagCounts (tagCounts);
    return true;
}

// Only folders inside the root get rows: a file beside a root that lies below
// its folder is refused by the database, and leaves no rows.
int Tagger::ensureFolderRows (LocalDataService& data, const FileSource& source, const juce::File& folder)
{
    const auto root = source.getRoot();

    if (folder == root || ! folder.isAChildOf (root))
        return source.getRootFolderId();

    juce::Array<juce::File> chain;

    // Walks upwards but inserts at the front, so parents come before children: for the root "/L"
    // and the folder "/L/Drums/Kicks" the chain is "/L/Drums", "/L/Drums/Kicks".
    for (auto step = folder; step != root && step.isAChildOf (root); step = step.getParentDirectory())
        chain.insert (0, step);

    auto parentId = source.getRootFolderId();

    for (const auto& step : chain)
    {
        const auto existing = data.folders().getFolderIdsUnderPath (step);
        // Each step's id becomes the parent of the next, so a new row hangs below one that exists.
        // Rows already there are reused, and repeating the call adds no second row for them.
        parentId = existing.empty() ? data.folders().addFolder (step, source.getId(), parentId, 0) : existing.front();
    }

    return parentId;
}

// Throws when no source overlaps the file's folder, so a caller has to be ready for that; false
// means that the file was not added and no count was changed here.
bool Tagger::addNewFile (const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    const auto overlapping = services.library.getSourcesOverlapping (folder);

    if (overlapping.empty())
        throw std::runtime_error (noSourceError);

    const auto& source = overlapping.front();
    ensureFolderRows (services.data, *source, folder);

    const auto fileCount = source->getFileCount();
    const auto taggedCount = source->getTaggedCount();

    // A file stored once is not counted again.
    if (! tagFile (*source, file))
        return false;

    // tagFile counted it as tagged in memory, against the old file count; one
    // store counts it once in both.
    services.data.folders().addFolderChildCount (folder, 1);
    // With 10 files and 9 tagged before, 11 and 10 are stored; the limit keeps the tagged count
    // from passing the file count.
    services.data.sources().storeFileCounts (source->getId(), fileCount + 1, juce::jmin (fileCount + 1, taggedCount + 1));
    return true;
}

// Opens no savepoint of its own: after a request to stop or an exception, the files already done
// keep their new tags and the rest their old ones.
void Tagger::retagLibrary (ThreadWithModal* job, const FileSource& source, const std::vector<std::pair<int, juce::File>>& files)
{
    const auto numFiles = (double) files.size();
    int done = 0;

    try
    {
        for (const auto& [fileId, file] : files)
        {
            if (job != nullptr && job->threadShouldExit())
                return;

            // Names of one or two characters, such as "01.wav", keep the tags they have but still
            // count as done for the progress.
            if (file.getFileNameWithoutExtension().length() > 2)
                services.data.fileTags().retagFile (file, source, getTagsForFile (source, file), fileId);

            ++done;

            if (job != nullptr)
                job->setProgress ((done / numFiles) * progressSpan + progressStart);
        }
    }
    catch (const std::exception& e)
    {
        services.log.log ("RetagLibraryJob:: Exception in tagging : " + juce::String (e.what()));
    }

    services.log.log ("RetagLibraryJob:: library complete: " + source.getName());
}

} // namespace vexa
