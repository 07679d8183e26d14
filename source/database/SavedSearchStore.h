#pragma once

#include "database/SavedSearchEntry.h"
#include "database/WriterConnection.h"
#include "platform/MainLog.h"

#include <optional>
#include <vector>

namespace vexa
{

// The saved searches table. Returns what it stored; the model follows only
// after a write succeeded. Any thread (the writer lock serialises).
class SavedSearchStore
{
public:
    SavedSearchStore (WriterConnection& connection, MainLog& log);

    // The rows read, in table order (those read before an error too); none
    // when the table couldn't be read at all.
    std::optional<std::vector<SavedSearchEntry>> load();
    // The stored entry with its new id; none when it failed.
    std::optional<SavedSearchEntry> add (const juce::String& name, const juce::String& searchXml, const juce::String& locationXml);
    bool update (const SavedSearchEntry& entry);
    bool remove (int id);

private:
    WriterConnection& connection;
    MainLog& log;
};

} // namespace vexa
