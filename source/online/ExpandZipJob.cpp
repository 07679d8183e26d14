/*
 * Expansion has two layers: run() finds the library source, reports through the shared task and
 * disposes of the archive, while the static expand() does the work without touching a member.
 * expand() first checks the archive as a whole, then takes its entries in order: the name is split
 * and judged, the pack's own prefix stripped, the target tested, and writeEntry() stores the
 * bytes. A failure of this computer costs one entry; a failure of the data ends the expansion.
 * Files already renamed into place stay after a stop or a failure.
 */
#include "online/ExpandZipJob.h"

#include "online/DownloadFiles.h"
#include "platform/MainLog.h"
#include "state/FileSource.h"
#include "state/LibraryState.h"

namespace vexa
{

namespace
{
    constexpr int copyBlockSize = 65536;

    // The components of an entry name, or none when the name is refused.
    bool splitEntryName (const juce::String& name, juce::StringArray& components, juce::String& why)
    {
        if (name.startsWithChar ('/') || name.startsWithChar ('\\'))
        {
            why = "absolute name";
            return false;
        }

        // A colon anywhere refuses the name, so "C:/a.wav" and "a.wav:x" both end here.
        if (name.containsChar (':'))
        {
            why = "drive or stream name";
            return false;
        }

        for (const auto& part : juce::StringArray::fromTokens (name, "/\\", {}))
        {
            // Empty pieces and single dots name no folder: "a//b/./c/" gives a, b, c.
            if (part.isEmpty() || part == ".")
                continue;

            // Refused rather than resolved, even where the path would stay inside, as in "a/../b".
            if (part == "..")
            {
                why = "leads outside the pack folder";
                return false;
            }

            // The prefix in rel passes through the same shortening, so overlong folder names still
            // compare equal.
            components.add (DownloadFiles::shortenComponent (part));
        }

        return true;
    }

    bool startsWithComponents (const juce::StringArray& components, const juce::StringArray& prefix)
    {
        // An empty prefix counts as no match, because there is nothing to strip.
        if (prefix.isEmpty() || components.size() < prefix.size())
            return false;

        // Whole components must agree, case included: the prefix "Kits/One" does not fit "Kits/One
        // B/kick.wav".
        for (int i = 0; i < prefix.size(); ++i)
            if (components[i] != prefix[i])
                return false;

        return true;
    }

    enum class Written
    {
        whole,
        stopped,
        damaged,      // the archive's data lies: more or fewer bytes than the entry claims
        cannotWrite   // this computer refused: a folder or file that cannot be made, a full disk
    };

    // Writes one entry beside its target and renames it into place.
    Written writeEntry (juce::InputStream& in, juce::int64 size, const juce::File& target,
                        const std::function<bool()>& shouldStop)
    {
        if (! target.getParentDirectory().createDirectory().wasOk() && ! target.getParentDirectory().isDirectory())
            return Written::cannotWrite;

        // Its destructor deletes the temporary file, so the early returns below need no cleanup.
        juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
        juce::int64 written = 0;
        {
            // The inner scope closes the stream, which writes out its buffer, before the size is
            // measured and the file renamed.
            juce::FileOutputStream out (temporary.getFile(), copyBlockSize);

            if (! out.openedOk())
                return Written::cannotWrite;

            juce::HeapBlock<char> buffer (copyBlockSize);

            // Never more than the entry claims: a lying entry fails here.
            while (written <= size)
            {
                if (shouldStop())
                    return Written::stopped;

                // Once written equals size, one more read follows and must bring nothing. With a
                // size of 100000 and full blocks, the reads give 65536, 34464 and 0; one byte more
                // makes the entry damaged.
                const auto count = in.read (buffer.get(), copyBlockSize);

                if (count <= 0)
                    break;

                written += count;

                // Tested before the write, so the block that passes the claimed size does not
                // reach the file.
                if (written > size)
                    return Written::damaged;
                if (! out.write (buffer.get(), (size_t) count))
                    return Written::cannotWrite;
            }

            // No flush: it would sync every file to the disk; the size
            // check below sees a write that failed at close.
            if (! out.getStatus().wasOk())
                return Written::cannotWrite;
        }

        // Too few bytes is the archive's doing and is judged first; the file size afterwards tells
        // only about this disk.
        if (written != size)
            return Written::damaged;
        return temporary.getFile().getSize() == size && temporary.overwriteTargetFileWithTemporary() ? Written::whole
                                                                                                    : Written::cannotWrite;
    }
} // namespace

// The thread is not started here. The archive name comes from the URL alone, so the download must
// lie in downloadsFolder under that same hash name.
ExpandZipJob::ExpandZipJob (juce::int64 productIdToUse, const juce::String& archiveUrlToUse, CurrentTask::Ptr taskToUse, Context contextToUse)
    : juce::Thread ("Expand Zip Job"),
      productId (productIdToUse),
      archiveUrl (archiveUrlToUse),
      archiveName (CurrentTask::hexNameOf (archiveUrlToUse) + ".zip"),
      task (std::move (taskToUse)),
      context (std::move (contextToUse))
{
}

ExpandZipJob::~ExpandZipJob()
{
    // The job looks at its stop flag between blocks, so it ends soon; it is
    // never killed, which could leave a lock or a half-renamed file behind.
    signalThreadShouldExit();
    // A negative timeout waits without limit, so run() has let go of the members before they are
    // destroyed.
    stopThread (-1);
}

void ExpandZipJob::run()
{
    context.log.log ("ExpandZipJob:: expanding zip for productId : " + juce::String (productId));

    const auto source = context.library.findSourceByProductId (productId);

    if (source == nullptr)
    {
        context.log.log ("ExpandZipJob:: no library source for productId : " + juce::String (productId) + ", zip kept");
        // The state is stored before the message goes out, so a receiver that then reads the task
        // finds the error.
        task->state = taskError;
        context.sendTaskStatus();
        return;
    }

    sourceId = source->getId();
    const auto packFolder = source->getRoot();

    // As with a missing source, this failure says nothing about the archive, which is therefore
    // kept.
    if (packFolder.getFullPathName().isEmpty() || ! packFolder.createDirectory().wasOk())
    {
        context.log.log ("ExpandZipJob:: cannot create the pack folder " + packFolder.getFullPathName());
        task->state = taskError;
        context.sendTaskStatus();
        return;
    }

    const auto downloadFolder = context.contentDownloadFolder;
    juce::String rel;

    // Entries may repeat the pack's path below the download folder. With the pack in "Kits/One"
    // there, rel is "Kits/One" and the entry "Kits/One/kick.wav" lands as "kick.wav" in the pack
    // folder. Outside the download folder rel stays empty and names are used whole.
    if (downloadFolder.getFullPathName().isNotEmpty() && packFolder.isAChildOf (downloadFolder))
        rel = packFolder.getRelativePathFrom (downloadFolder);

    const auto archive = context.downloadsFolder.getChildFile (archiveName);
    juce::StringArray notWritten;
    const auto outcome = expand (
        archive, packFolder, rel, context.log, [this] (float p)
        { task->progress = p; },
        [this]
        { return threadShouldExit(); },
        &notWritten);

    // A stopped job keeps the archive, leaves the task's state alone and sends no message.
    if (outcome == Outcome::stopped)
        return;

    {
        // The list is gathered in a local first, so the lock that getSkippedEntries() shares is
        // held just for this copy.
        const juce::ScopedLock sl (skippedLock);
        skipped = notWritten;
    }

    // Refused or expanded, the archive goes: a retry fetches it anew rather
    // than expanding the same bad file for ever.
    archive.deleteFile();

    if (outcome == Outcome::expanded)
    {
        // Skipped or refused entries do not prevent success; the skipped ones are found through
        // getSkippedEntries().
        succeeded = true;
        task->state = taskFinished;
    }
    else
    {
        context.log.log ("ExpandZipJob:: expansion failed, zip deleted : " + archive.getFullPathName());
        task->state = taskError;
    }

    context.sendTaskStatus();
}

ExpandZipJob::Outcome ExpandZipJob::expand (const juce::File& archive, const juce::File& packFolder, const juce::String& rel,
                                            MainLog& log, const std::function<void (float)>& progress,
                                            const std::function<bool()>& shouldStop, juce::StringArray* notWritten)
{
    juce::ZipFile zip (archive);
    const auto count = zip.getNumEntries();

    // A file that is no readable zip shows up as zero entries.
    if (count <= 0 || count > maxEntries)
    {
        log.log ("ExpandZipJob:: unreadable or oversized zip : " + archive.getFullPathName() + " (" + juce::String (count) + " entries)");
        return Outcome::failed;
    }

    juce::int64 declared = 0;

    // Entries passed over later are counted too, and a negative size adds nothing. A sum of 100
    // MiB asks for at least 164 MiB free.
    for (int i = 0; i < count; ++i)
        declared += juce::jmax ((juce::int64) 0, zip.getEntry (i)->uncompressedSize);

    if (declared + spareBytes > packFolder.getBytesFreeOnVolume())
    {
        log.log ("ExpandZipJob:: not enough free space to expand " + juce::String (declared) + " bytes into " + packFolder.getFullPathName());
        return Outcome::failed;
    }

    juce::StringArray relComponents;
    juce::String unused;
    splitEntryName (rel, relComponents, unused);

    for (int i = 0; i < count; ++i)
    {
        if (shouldStop())
            return Outcome::stopped;

        // Four entries report 0, 0.25, 0.5 and 0.75; the value 1 is not sent, the end being told
        // by the outcome.
        progress ((float) i / (float) count);

        const auto* entry = zip.getEntry (i);

        // Metadata that macOS archivers add; it is matched anywhere in the name and dropped
        // without a log line.
        if (entry->filename.contains ("__MACOSX"))
            continue;

        juce::StringArray components;
        juce::String why;

        // A link is refused before its name is looked at. A name without the prefix is not refused
        // but keeps all its components.
        if (entry->isSymbolicLink)
            why = "symbolic link";
        else if (splitEntryName (entry->filename, components, why) && startsWithComponents (components, relComponents))
            components.removeRange (0, relComponents.size());

        // Read from the raw name, because splitting has dropped the trailing separator.
        const auto isFolder = entry->filename.endsWithChar ('/') || entry->filename.endsWithChar ('\\');
        const auto target = packFolder.getChildFile (components.joinIntoString ("/"));

        // The name alone cannot show a link already on the disk that leads elsewhere, so the
        // finished target is tested as well.
        if (why.isEmpty() && ! components.isEmpty() && ! DownloadFiles::isInside (target, packFolder))
            why = "leads outside the pack folder";

        if (why.isNotEmpty())
        {
            log.log ("ExpandZipJob:: refused zip entry \"" + MainLog::escaped (entry->filename) + "\" : " + why);
            continue;
        }

        // The prefix folder's own entry, or a name like "./", leaves nothing, and its target would
        // be the pack folder itself.
        if (components.isEmpty())
            continue;

        // One entry this computer will not take is skipped, and the rest
        // goes on; an archive whose data lies is refused whole.
        const auto skip = [&]
        {
            log.log ("ExpandZipJob:: cannot write zip entry \"" + MainLog::escaped (entry->filename) + "\" to "
                     + MainLog::escaped (target.getFullPathName()) + ", skipped");
            if (notWritten != nullptr)
                notWritten->add (entry->filename);
        };

        if (isFolder)
        {
            if (! target.createDirectory().wasOk())
                skip();

            continue;
        }

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
        {
            log.log ("ExpandZipJob:: unreadable zip entry \"" + MainLog::escaped (entry->filename) + "\"");
            return Outcome::failed;
        }

        // Only cannotWrite lets the loop go on after a failure.
        switch (writeEntry (*in, entry->uncompressedSize, target, shouldStop))
        {
            case Written::whole: break;
            case Written::stopped: return Outcome::stopped;
            case Written::cannotWrite: skip(); break;
            case Written::damaged:
                log.log ("ExpandZipJob:: damaged zip entry \"" + MainLog::escaped (entry->filename) + "\"");
                return Outcome::failed;
        }
    }

    if (notWritten != nullptr && ! notWritten->isEmpty())
        log.log ("ExpandZipJob:: " + juce::String (notWritten->size()) + " entries could not be written into "
                 + MainLog::escaped (packFolder.getFullPathName()));

    return Outcome::expanded;
}

} // namespace vexa
