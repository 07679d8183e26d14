#pragma once

#include "database/SavedSearchEntry.h"
#include "database/WriterConnection.h"
#include "platform/MainLog.h"

#include <optional>
#include <vector>

namespace vexa
{

class ModelUpdater;

// The saved searches table. The process-wide saved-search model follows,
// through the updater, only after a write succeeded. Any thread (the writer
// lock serialises).
class SavedSearchStore
{
public:
    SavedSearchStore (WriterConnection& connection, ModelUpdater& models, MainLog& log);

    // Refills the model from the table, in table order (the rows read before
    // an error too); leaves it alone when the table couldn't be read at all.
    void load();
    // The model gains the stored entry with its new id.
    void add (const juce::String& name, const juce::String& searchXml, const juce::String& locationXml);
    void update (const SavedSearchEntry& entry);
    void remove (int id);

private:
    std::optional<std::vector<SavedSearchEntry>> readAll();
    std::optional<SavedSearchEntry> insert (const juce::String& name, const juce::String& searchXml, const juce::String& locationXml);
    bool write (const SavedSearchEntry& entry);
    bool erase (int id);

    WriterConnection& connection;
    ModelUpdater& models;
    MainLog& log;
};

} // namespace vexa
