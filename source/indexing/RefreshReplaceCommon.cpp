/*
 * Brings the database in line with the folders on disk in passes that a derived job calls.
 * checkIncompleteSources walks whole sources and has files without a row tagged.
 * findChangedSources compares folder times and counts and fills a ChangeMap. processSourceChanges
 * takes that map, removes the rows of deleted folders, lets compareSourceFiles settle the modified
 * ones and hands the new files to the tagger. The passes poll shouldStop, and a stop doesn't undo
 * what was already stored.
 */
#include "indexing/RefreshReplaceCommon.h"

#include "indexing/LibraryWalk.h"
#include "platform/FileTimes.h"

#include <set>

namespace vexa
{

namespace
{
    juce::String isoText (juce::int64 milliseconds)
    {
        return juce::Time (milliseconds).toISO8601 (true);
    }
}

RefreshReplaceCommon::RefreshReplaceCommon (LibraryJobServices& servicesToUse, Overlay* modals, const juce::String& title,
                                            juce::Thread* startupThreadToUse)
    : ThreadWithModal (title, true, true, modals, stopTimeoutMs),
      services (servicesToUse),
      tagger (servicesToUse),
      startupThread (startupThreadToUse)
{
}

RefreshReplaceCommon::~RefreshReplaceCommon()
{
    stopThread (stopTimeoutMs);
}

// On the start-up thread this does nothing, so getProgress isn't advanced by the passes and the
// tagger is given zeros there instead of a range.
void RefreshReplaceCommon::setProgress (double value)
{
    if (startupThread == nullptr)
        ThreadWithModal::setProgress (value);
}

bool RefreshReplaceCommon::shouldStop() const
{
    // The job's own thread isn't the one running when the start-up thread calls run itself, so
    // that thread's exit request has to be asked too.
    return threadShouldExit() || (startupThread != nullptr && startupThread->threadShouldExit());
}

void RefreshReplaceCommon::setTitle (const juce::String& text)
{
    if (startupThread == nullptr)
        setStatusMessageNow (text);
}

// True when incomplete sources were found, even if applyChanges is false or a stop cut the work
// short.
bool RefreshReplaceCommon::checkIncompleteSources()
{
    const auto incomplete = services.library.getInterruptedSources();

    if (incomplete.empty())
        return false;

    const auto n = (double) incomplete.size();
    services.log.log ("RefreshLibraryJob:: There are " + juce::String ((int) incomplete.size()) + " incomplete sources");

    if (! applyChanges)
        return true;

    for (size_t index = 0; index < incomplete.size(); ++index)
    {
        const auto& source = incomplete[index];
        // Source k owns the slice from k/n to (k+1)/n: a fifth for the folder walk, 0.3 for the
        // file walk, half for tagging. For the second of two sources that is 0.5 to 0.6, 0.6 to
        // 0.75 and 0.75 to 1.
        const auto k = (double) index;
        const auto root = source->getRoot();

        setTitle ("Scanning " + source->getName());

        if (shouldStop())
            return true;

        juce::Array<juce::File> folders;

        if (! LibraryWalk::findFolders (root, folders, services.log, [&] (float estimate)
                                        {
                                            setProgress (k / n + LibraryWalk::folderShare / n * estimate);
                                            return ! shouldStop();
                                        }))
            return true;

        services.data.folders().addUnscannedFolders (*source, folders);

        juce::Array<juce::File> files;

        if (! LibraryWalk::findAudioFiles (root, files, services.log, [&] (float estimate)
                                           {
                                               setProgress (k / n + LibraryWalk::folderShare / n + 0.3 / n * estimate);
                                               return ! shouldStop();
                                           }))
            return true;

        juce::Array<juce::File> toTag;

        for (const auto& file : files)
        {
            // Caught per file, so one failed lookup leaves out that file and the rest are still
            // checked.
            try
            {
                if (! services.data.files().fileExists (file, source.get()))
                    toTag.add (file);
            }
            catch (const std::exception& e)
            {
                services.log.log ("RefreshLibraryJob:: Couldn't look up " + file.getFullPathName() + " : " + e.what());
            }
        }

        services.log.log ("RefreshLibraryJob:: Incomplete source " + source->getName() + " has " + juce::String (toTag.size())
                          + " new files to tag");
        setTitle ("Tagging " + source->getName());

        // The interrupted run's counts are not to be trusted: they start again
        // from the rows stored, all tagged, and the files about to join them.
        // Rows of files gone from disk stay counted until the change pass
        // below removes them, and counts them off.
        try
        {
            // With 40 rows stored and 10 files to tag, the source starts at 50 files, 40 of them
            // tagged.
            const auto stored = (int) services.data.files().getSourceFiles (source->getId()).size();
            services.data.sources().storeFileCounts (source->getId(), stored + toTag.size(), stored);
        }
        catch (const std::exception& e)
        {
            services.log.log ("RefreshLibraryJob:: Couldn't store the counts of " + source->getName() + " : " + e.what());
        }

        if (startupThread == nullptr)
            tagger.tagFiles (this, source, {}, toTag, (k + 0.5) / n, 0.5 / n);
        else
            tagger.tagFiles (nullptr, source, {}, toTag, 0.0, 0.0, startupThread);

        setProgress ((k + 1.0) / n);
    }

    return true;
}

// Compares the folder rows of the sources with the disk and records the differences without
// applying them. An unchanged source that was compared still gets an entry, with changed false. A
// stop returns an empty map, since a half-filled one would miss folders.
RefreshReplaceCommon::ChangeMap RefreshReplaceCommon::findChangedSources (const std::vector<LibraryState::SourcePtr>& sources)
{
    ChangeMap changes;
    setProgress (0.0);

    if (sources.empty())
        return changes;

    const auto g = 1.0 / (double) sources.size();
    double k = 0.0;

    for (const auto& source : sources)
    {
        if (shouldStop())
            return {};

        if (source->isStorePack())
            continue;

        const auto root = source->getRoot();

        // A source kept while its root is missing is passed over until the root is back. Compared
        // now, its folders would look deleted and applying the map would remove their rows.
        if (source->hasStatus (SourceStatus::KeepMissing))
        {
            if (! root.isDirectory())
                continue;

            services.data.sources().setSourceStatus (source->getId(), SourceStatus::UpToDate);
        }

        auto& entry = changes[source->getId()];

        // One listing per folder on disk gives both the folders and their audio counts.
        std::map<juce::String, int> onDisk;

        if (! LibraryWalk::countAudioEntriesBelow (root, onDisk, services.log, [&] (float estimate)
                                                   {
                                                       setProgress (k * g + g * estimate);
                                                       return ! shouldStop();
                                                   }))
            return {};

        // The listing may hold the root itself; once it is cleared, a missing root can't pass as
        // existing, and the recorded folders go to the isDirectory check below.
        if (! root.isDirectory())
            onDisk.clear();

        std::set<juce::String> databaseFolders;

        for (const auto& record : services.data.folders().getSourceFolders (source->getId()))
        {
            if (shouldStop())
                return {};

            const auto path = record.path.getFullPathName();
            databaseFolders.insert (path);
            entry.storedChildCounts[record.path] = record.fileCount;

            const auto listed = onDisk.find (path);
            // A recorded folder can be absent from the listing because the walk couldn't list it
            // or a folder above it. The direct check keeps it from being taken for deleted, which
            // would cost its rows.
            const auto exists = listed != onDisk.end() || record.path.isDirectory();

            if (exists)
            {
                const auto modified = getModificationTimeMs (record.path);
                const auto count = listed != onDisk.end() ? listed->second : LibraryWalk::countAudioEntries (record.path);

                // Only a newer time counts here; an equal or older one falls through to the count,
                // so 12 recorded entries against 14 on disk still mark the folder.
                if (modified > record.lastModified)
                {
                    services.log.log ("RefreshLibraryJob:: Folder modified " + path + " : " + isoText (record.lastModified)
                                      + " : " + isoText (modified));
                    entry.modifiedFolders.add (record.path);
                }
                else if (count != record.fileCount)
                {
                    services.log.log ("RefreshLibraryJob:: Child count doesn't match " + path + " : " + juce::String (record.fileCount));
                    entry.modifiedFolders.add (record.path);
                }
            }
            else
            {
                entry.deletedFolders.add (record.path);
            }
        }

        const auto rootPath = root.getFullPathName();

        // The walk lists nested folders one by one, so a new tree gives an entry for each of its
        // folders and the later listing needn't go deeper.
        for (const auto& listed : onDisk)
            if (listed.first != rootPath && databaseFolders.count (listed.first) == 0)
                entry.newFolders.add (juce::File (listed.first));

        entry.changed = ! (entry.modifiedFolders.isEmpty() && entry.deletedFolders.isEmpty() && entry.newFolders.isEmpty());
        k += 1.0;
        setProgress (k * g);
    }

    return changes;
}

// With apply false this changes no rows and just reports whether a source still in the library has
// changes.
bool RefreshReplaceCommon::processSourceChanges (const ChangeMap& changes, bool apply)
{
    services.log.log ("RefreshLibraryJob::processSourceChanges");
    setProgress (0.0);

    if (changes.empty())
        return false;

    // A changed source has a slice b: 0.2 of it for deletions, 0.1 for modified folders, 0.6 for
    // tagging, and the end of the loop fills it up. With two entries b is 0.5, and the first goes
    // 0.1, 0.15, 0.45, 0.5.
    const auto b = 1.0 / (double) changes.size();
    double d = 0.0;
    auto result = false;

    for (const auto& [sourceId, entry] : changes)
    {
        if (shouldStop())
            return false;

        const auto source = services.library.getSource (sourceId);

        if (source == nullptr || (skipKeepMissing && source->hasStatus (SourceStatus::KeepMissing)))
            continue;

        if (! entry.changed)
        {
            services.log.log ("RefreshLibraryJob:: Source " + juce::String (sourceId) + " not changed.");
            continue;
        }

        result = true;

        if (! apply)
            continue;

        int removed = 0, removedAnalysed = 0;
        services.log.log ("RefreshLibraryJob:: Deleted folders " + juce::String (entry.deletedFolders.size()));

        for (const auto& folder : entry.deletedFolders)
        {
            if (shouldStop())
                return true;

            // Counted before removeFolder, as the rows to count are gone after it. The smaller
            // number is taken, so no more analysed files are counted off than rows were removed.
            const auto analysed = countAnalysed (folder, nullptr);
            const auto count = services.data.files().removeFolder (sourceId, folder);
            removed += count;
            removedAnalysed += std::min (count, analysed);
        }

        setProgress (getProgress() + 0.2 * b);

        juce::Array<juce::File> newFiles, newFolders;
        services.log.log ("RefreshLibraryJob:: Modified folders " + juce::String (entry.modifiedFolders.size()));

        for (const auto& folder : entry.modifiedFolders)
        {
            juce::Array<juce::File> onDisk;

            if (! LibraryWalk::listAudioFiles (folder, onDisk, [this] { return shouldStop(); }))
                return true;

            // compareSourceFiles itself counts off the files gone from this folder; they must not
            // be added to removed, or they would be subtracted twice.
            const auto stored = entry.storedChildCounts.find (folder);
            newFiles.addArray (compareSourceFiles (*source, folder, onDisk, stored != entry.storedChildCounts.end() ? stored->second : 0));

            if (shouldStop())
                return true;
        }

        setProgress (getProgress() + 0.1 * b);
        services.log.log ("RefreshLibraryJob:: New folders " + juce::String (entry.newFolders.size()));

        for (const auto& folder : entry.newFolders)
        {
            if (! LibraryWalk::listAudioFiles (folder, newFiles, [this] { return shouldStop(); }))
                return true;

            newFolders.add (folder);
        }

        // With 8 new files and 5 removed, the file count rises by 3 and the tagged count falls by
        // 5. With 5 and 5 the difference is 0, but the tagged count must still fall, hence the
        // second test on removed below.
        const auto difference = newFiles.size() - removed;

        if (removedAnalysed > 0)
            source->setAnalysedCount (juce::jmax (0, source->getAnalysedCount() - removedAnalysed));

        // New files count now, as tagged once the tagger stored them.
        if (difference != 0 || removed > 0)
            services.data.sources().changeFileCounts (*source, difference, -removed);

        if (startupThread == nullptr)
            tagger.tagFiles (this, source, newFolders, newFiles, getProgress(), 0.6 * b);
        else
            tagger.tagFiles (nullptr, source, newFolders, newFiles, 0.0, 0.0, startupThread);

        if (shouldStop())
            return true;

        // Marked only after tagging: a run stopped before this leaves the folders unmarked, so the
        // next refresh can find them modified again.
        for (const auto& folder : entry.modifiedFolders)
        {
            if (shouldStop())
                return true;

            services.data.folders().setFolderModified (folder);
        }

        d += 1.0;
        setProgress (d * b);
    }

    return result;
}

// Deletes the rows of files gone from the folder and returns the files on disk that have no row,
// which the caller tags. After an exception it returns what it has collected so far, so the job
// goes on with the next folder.
juce::Array<juce::File> RefreshReplaceCommon::compareSourceFiles (FileSource& source, const juce::File& folder,
                                                                   const juce::Array<juce::File>& filesOnDisk, int storedChildCount)
{
    services.log.log ("RefreshLibraryJob::compareSourceFiles");
    juce::Array<juce::File> newFiles;

    try
    {
        const auto stored = services.data.files().getFilesInSourceFolder (source.getId(), folder);
        // Names are compared as UTF-8 bytes, so case matters: a file renamed from Kick.wav to
        // kick.wav counts as one gone and one new.
        std::set<std::string> databaseNames, diskNames;

        for (const auto& entry : stored)
            databaseNames.insert (entry.first.toStdString());

        for (const auto& file : filesOnDisk)
            diskNames.insert (file.getFileName().toStdString());

        if (databaseNames == diskNames)
        {
            services.log.log ("RefreshLibraryJob:: DB and Disk have the same filenames in " + folder.getFullPathName());
            // The folder was listed as modified but no file came or went, so just its count is put
            // right: 7 names against a stored 5 adds 2.
            const auto difference = (int) databaseNames.size() - storedChildCount;

            if (difference != 0)
                services.data.folders().addFolderChildCount (folder, difference);

            return newFiles;
        }

        std::vector<int> goneIds;

        for (const auto& entry : stored)
            if (diskNames.count (entry.first.toStdString()) == 0)
                goneIds.push_back (entry.second);

        if (! goneIds.empty())
        {
            services.log.log ("RefreshLibraryJob:: There are " + juce::String ((int) goneIds.size()) + " deleted files");

            int goneAnalysed = 0;

            for (const auto& entry : stored)
                if (diskNames.count (entry.first.toStdString()) == 0)
                    goneAnalysed += countAnalysed (folder, &entry.first);

            for (auto id : goneIds)
                services.data.files().deleteFileById (id);

            const auto gone = (int) goneIds.size();
            // Stored rows count as tagged, so both counts fall together. With 3 gone, 2 of them
            // analysed, and an analysed count of 10, that count becomes 8; it can't drop below 0.
            services.data.sources().changeFileCounts (source, -gone, -gone);
            source.setAnalysedCount (juce::jmax (0, source.getAnalysedCount() - std::min (gone, goneAnalysed)));

            // The folder's count follows, or it would look modified on every refresh.
            services.data.folders().addFolderChildCount (folder, -(int) goneIds.size());
        }

        int newCount = 0;

        for (const auto& name : diskNames)
        {
            if (databaseNames.count (name) == 0)
            {
                newFiles.add (folder.getChildFile (juce::String::fromUTF8 (name.c_str())));
                ++newCount;
            }
        }

        if (newCount > 0)
            services.log.log ("RefreshLibraryJob:: There are " + juce::String (newCount) + " new files");
    }
    catch (const std::exception& e)
    {
        services.log.log ("RefreshLibraryJob:: Exception comparing source files " + juce::String (e.what()));
    }

    return newFiles;
}

// The analysed files about to leave, of the folder's tree or the one file of
// the name in it: the analysed count only loses those.
int RefreshReplaceCommon::countAnalysed (const juce::File& folder, const juce::String* name)
{
    auto& folders = services.data.folders();
    return folders.filesOf (folders.getFolderIdsUnderPath (folder), name).analysed;
}

} // namespace vexa
