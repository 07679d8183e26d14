#pragma once

#include "online/CurrentTask.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

namespace vexa
{

class LibraryState;
class MainLog;

// Expands one downloaded pack archive (downloads/<hash>.zip) into the folder
// of the pack's library source on a thread of its own ("Expand Zip Job"),
// reporting through the task's CurrentTask, and deletes the archive once
// every entry is in place. Only the pack's folder is ever written: entries
// that would lead outside it, absolute names, drive names and symbolic links
// are refused, and an archive that would not fit the volume or claims more
// than its entries hold is not expanded. Each file is written under a
// temporary name beside its target and renamed when whole; an entry that
// cannot be written here is skipped, logged and listed, and the rest goes on.
// An archive that cannot be read or whose data lies ends in the error state;
// expanded or refused, the archive is deleted, so a retry fetches it anew.
// Owned and destroyed by the download scheduler; never destroyed by itself.
class ExpandZipJob : public juce::Thread
{
public:
    struct Context
    {
        LibraryState& library;
        MainLog& log;
        juce::File downloadsFolder;
        // The user's download folder, read once when the job is made.
        juce::File contentDownloadFolder;
        // Sends the scheduler's task-status message; any thread.
        std::function<void()> sendTaskStatus;
    };

    enum class Outcome
    {
        expanded,
        stopped,
        failed
    };

    ExpandZipJob (juce::int64 productId, const juce::String& archiveUrl, CurrentTask::Ptr task, Context context);
    ~ExpandZipJob() override;

    juce::int64 getProductId() const noexcept { return productId; }
    int getTaskId() const noexcept { return CurrentTask::taskIdOf (archiveUrl); }
    // The source found when the job ran; -1 before, or when there was none.
    int getSourceId() const noexcept { return sourceId.load(); }
    bool hasSucceeded() const noexcept { return succeeded.load(); }
    const juce::String& getArchiveName() const noexcept { return archiveName; }
    const CurrentTask::Ptr& getTask() const noexcept { return task; }

    // The expansion itself, on the calling thread: every entry of archive
    // into packFolder, the leading folders rel (whole components) stripped.
    // progress gets i / count before entry i; shouldStop is asked between
    // entries and blocks. Refused entries are logged and skipped; entries
    // that could not be written go to notWritten (their names in the archive).
    static Outcome expand (const juce::File& archive, const juce::File& packFolder, const juce::String& rel,
                           MainLog& log, const std::function<void (float)>& progress,
                           const std::function<bool()>& shouldStop, juce::StringArray* notWritten = nullptr);
    // The entries the last run could not write. Any thread.
    juce::StringArray getSkippedEntries() const
    {
        const juce::ScopedLock sl (skippedLock);
        return skipped;
    }

    // An archive with more entries than this is refused whole.
    static constexpr int maxEntries = 200000;
    // Room an expansion leaves free on the pack's volume.
    static constexpr juce::int64 spareBytes = 64 * 1024 * 1024;

private:
    void run() override;

    const juce::int64 productId;
    const juce::String archiveUrl;
    const juce::String archiveName;
    const CurrentTask::Ptr task;
    Context context;
    std::atomic<int> sourceId { -1 };
    std::atomic<bool> succeeded { false };
    juce::CriticalSection skippedLock;
    juce::StringArray skipped;

    JUCE_DECLARE_NON_COPYABLE (ExpandZipJob)
};

} // namespace vexa
