/*
 * Appends each reported batch to one growing list, which the other methods search, so a change
 * recorded before waitFor() is called counts as well.
 */
#pragma once

#include "platform/FolderWatcher.h"

#include "support/TestHelpers.h"

#include <algorithm>
#include <vector>

namespace vexa::test
{

// Keeps every change a folder watcher reports, in order. Message thread.
struct FolderChangeRecorder : FolderWatcher::Listener
{
    void folderChanged (const std::vector<FolderChange>& batch) override { changes.insert (changes.end(), batch.begin(), batch.end()); }

    bool has (FolderChange::Kind kind, const juce::File& file, const juce::File& previous = {}) const
    {
        // All three values take part: a change that carries a previous file isn't found unless
        // that file is passed too.
        return std::find (changes.begin(), changes.end(), FolderChange { kind, file, previous }) != changes.end();
    }

    bool waitFor (FolderChange::Kind kind, const juce::File& file, const juce::File& previous = {}) const
    {
        return runMessageLoopUntil ([&] { return has (kind, file, previous); });
    }

    int count (FolderChange::Kind kind) const
    {
        return (int) std::count_if (changes.begin(), changes.end(), [kind] (const FolderChange& c) { return c.kind == kind; });
    }

    std::vector<FolderChange> changes;
};

} // namespace vexa::test
