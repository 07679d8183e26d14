#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vexa
{

// One change the file system reported below a watched folder. A move is only
// what the system reported as one (both names known); a file that left the
// watched trees is a deletion, one that came in from elsewhere a creation.
struct FolderChange
{
    enum Kind : int
    {
        created = 0,
        deleted = 1,
        changed = 2,
        moved = 3,     // file is the new path, previousFile the old one
        eventsLost = 4 // the system dropped events: file is the watched root
    };

    Kind kind = created;
    juce::File file;
    juce::File previousFile;

    bool operator== (const FolderChange& other) const noexcept
    {
        return kind == other.kind && file == other.file && previousFile == other.previousFile;
    }
};

// Watches folder trees for changes. Reports arrive in batches on the message
// thread, in the order they happened. Message thread.
class FolderWatcher
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void folderChanged (const std::vector<FolderChange>& changes) = 0;
    };

    virtual ~FolderWatcher() = default;

    // Watches a folder and everything below it, including folders that appear
    // later. Adding a folder twice needs two removals. A folder that vanishes
    // is reported as deleted, and as created when it comes back.
    virtual void addFolder (const juce::File& root) = 0;
    virtual void removeFolder (const juce::File& root) = 0;
    virtual std::vector<juce::File> getWatchedFolders() const = 0;

    // One listener; null stops the reports.
    virtual void setListener (Listener* listener) = 0;
};

} // namespace vexa
