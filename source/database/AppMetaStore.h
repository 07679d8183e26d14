#pragma once

#include "database/WriterConnection.h"
#include "platform/MainLog.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace vexa
{

// The writer's key/value store "appmeta" and its in-memory copy: a tree
// "AppMetaData" with one "META" child holding one property per row. Any
// thread; the copy has its own lock, always taken inside the writer lock.
class AppMetaStore
{
public:
    AppMetaStore (WriterConnection& connection, MainLog& log);

    // Reads the table into the copy (once, unless reload is set), writing the
    // default rows first when the table has none. False when it couldn't be read.
    bool load (bool reload);
    // Forgets the copy and the version read (the connection was closed).
    void clear();

    // The copy's value; empty when absent.
    juce::String get (const juce::String& key) const;
    // The table first, then the copy; a failed write leaves the copy as it was.
    void set (const juce::String& key, const juce::String& value);

    // The schema version read from the file (0 before the first read).
    int getDbVersion() const noexcept { return dbversion; }
    // Writes the version row; errors reach the caller.
    void writeDbVersion (int version);
    // A migration brought the file to this version: the copy follows.
    void noteMigratedVersion (int version);

private:
    void createDefaults();
    void log (const juce::String& text) const;

    WriterConnection& connection;
    MainLog& mainLog;
    std::atomic<int> dbversion { 0 };
    juce::CriticalSection lock;  // inside the writer lock, never around it
    bool loaded = false;
    const juce::Identifier metaType { "META" };
    juce::ValueTree root { "AppMetaData" };

    JUCE_DECLARE_NON_COPYABLE (AppMetaStore)
};

} // namespace vexa
