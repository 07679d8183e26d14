#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace vexa
{

// The states of a visible download or expansion task. Stored as numbers in
// CurrentTask and read by the downloads window, so the values never change.
enum DownloadTaskState : int32_t
{
    noTaskState = 0,
    sampleQueued = 1,
    sampleDownloading = 2,
    archiveQueued = 3,
    archiveDownloading = 4,
    expansionQueued = 5,
    expanding = 6,
    downloadAllRow = 7,
    taskFinished = 8,
    taskError = 9
};

// The shared status of one visible task: the scheduler's status map, an
// expansion job and the downloads window's rows hold the same object. The
// progress and the state are atomic (written by transfer and job threads,
// read by views); the rest never changes after construction.
struct CurrentTask
{
    using Ptr = std::shared_ptr<CurrentTask>;

    CurrentTask (int sourceIdToUse, const juce::String& url)
        : sourceId (sourceIdToUse),
          id (taskIdOf (url)),
          name (nameOf (url))
    {
    }

    CurrentTask (int sourceIdToUse, int idToUse, const juce::String& nameToUse)
        : sourceId (sourceIdToUse),
          id (idToUse),
          name (nameToUse)
    {
    }

    std::atomic<float> progress { 0.0f };
    std::atomic<int32_t> state { noTaskState };
    const int sourceId;
    const int id;
    const juce::String name;

    // The framework's text hash: h = h * 31 + c over the code points, 32 bits.
    static int taskIdOf (const juce::String& url) noexcept { return url.hashCode(); }

    // The same hash as a file name: lower-case hexadecimal of the unsigned
    // bits, no leading zeros.
    static juce::String hexNameOf (const juce::String& url)
    {
        return juce::String::toHexString ((juce::uint32) url.hashCode());
    }

    // The text after the last "/", with "+" as a blank and %XX decoded.
    static juce::String nameOf (const juce::String& url)
    {
        const auto slash = url.lastIndexOfChar ('/');
        return juce::URL::removeEscapeChars (slash < 0 ? url : url.substring (slash + 1));
    }

    JUCE_DECLARE_NON_COPYABLE (CurrentTask)
};

} // namespace vexa
