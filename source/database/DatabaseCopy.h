#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// A private copy of a database with its write-ahead log and rollback journal
// (not the log's index, which SQLite rebuilds), beside it, for reading what a
// connection that may write would read: a journal rolled back, a log taken
// in. The original group is never opened, so it stays byte for byte as it
// was. The copy and whatever SQLite made beside it go with this object.
class DatabaseCopy
{
public:
    explicit DatabaseCopy (const juce::File& databaseFile);
    ~DatabaseCopy();

    // The copy's main file, or an empty path when it could not be made.
    const juce::File& getFile() const { return copy; }

    static constexpr const char* nameRoot = "vexa reading copy";

private:
    juce::File copy;

    JUCE_DECLARE_NON_COPYABLE (DatabaseCopy)
};

} // namespace vexa
