#pragma once

// The whole-instance benchmarks' library and message loop: the search
// benchmark's generated library installed as the data folder's database, and
// a loop that notes the longest the message thread went without taking its
// events.

#include "BenchEditorHost.h"
#include "GeneratedSearchLibrary.h"

#include "database/DatabaseIntegrityCheck.h"
#include "database/SearchIndexImage.h"

#include <atomic>
#include <chrono>
#include <functional>

namespace vexa::bench
{

using Clock = std::chrono::steady_clock;

inline double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

// The generated library as the data folder's database, its local libraries
// known to be missing (their folders never exist), closed cleanly, with no
// search index kept beside it.
inline void installLibrary (int numFiles)
{
    const auto kept = keptLibrary (numFiles);
    const auto target = getDatabaseFile();

    for (const auto* suffix : { "", DatabaseIntegrityCheck::walSuffix, DatabaseIntegrityCheck::shmSuffix,
                                DatabaseIntegrityCheck::closeRecordSuffix, SearchIndexImage::suffix })
        juce::File (target.getFullPathName() + suffix).deleteFile();

    target.getParentDirectory().createDirectory();
    if (! kept.copyFileTo (target))
        throw std::runtime_error ("can't copy the library");

    {
        SQLite::Database db (target.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);
        db.exec ("UPDATE filesources SET status = status | 16 WHERE (status & 128) = 0");
    }

    DatabaseIntegrityCheck::noteCleanClose (target);
    // The other benchmarks of this process find their own library gone.
    EditorHost::installed() = 0;
}

// The editor closed and the instance destroyed, with it every process-wide
// service, and what they posted run.
inline void closeInstance (std::unique_ptr<TonalithPluginProcessor>& processor, std::unique_ptr<VexaWaveEditor>& editor)
{
    processor->editorBeingDeleted (editor.get());
    editor.reset();
    processor.reset();
    test::flushMessages();
}

struct MessageLoop
{
    Clock::time_point lastReturn = Clock::now();
    double longestBlockMs = 0.0;
    // When the last turn ended, for a watcher on another thread.
    std::atomic<long long> turnEndedNs { lastReturn.time_since_epoch().count() };

    // Runs the loop until the condition holds, noting the longest the
    // message thread was away between two returns. Between turns, work of
    // the caller's own (a keystroke) is left out of the longest block.
    bool until (const std::function<bool()>& condition, int timeoutMs, const std::function<void()>& between = {})
    {
        const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);

        for (;;)
        {
            longestBlockMs = std::max (longestBlockMs, msSince (lastReturn));
            turnEndedNs = Clock::now().time_since_epoch().count();

            if (between)
                between();

            lastReturn = Clock::now();
            turnEndedNs = lastReturn.time_since_epoch().count();

            if (condition())
                return true;

            if (Clock::now() > end)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
    }
};

} // namespace vexa::bench
