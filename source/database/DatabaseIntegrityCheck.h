#pragma once

#include <juce_core/juce_core.h>

namespace vexa
{

// Whether the sample database may be opened for writing: a look at the file,
// read-only, before the writer touches it. A file exactly as the writer left
// it at its last close (same file, size and change times, no write-ahead log)
// is taken as whole unread; any other gets SQLite's quick check, a walk over
// every page. Start-up thread; never writes the database or its log.
class DatabaseIntegrityCheck
{
public:
    enum class Verdict
    {
        absent, // nothing there yet: the writer creates it
        whole,
        damaged,   // not to be written: set it aside
        foreign,   // not a database at all, or not a regular file: not ours to move or write
        notChecked // could not be read far enough to tell; the writer's own checks decide
    };

    struct Outcome
    {
        Verdict verdict = Verdict::notChecked;
        juce::String reason;
        bool readThrough = false; // the quick check ran (rather than the close record vouching)
        bool hotJournal = false;  // a journal left by a crash kept a reader out
    };

    static Outcome check (const juce::File& databaseFile);

    // Moves the database and its "-wal", "-shm" and "-journal" files, unchanged, to a dated
    // name beside it ("vexa damaged 2026-12-18 01-50-12.db3"). The new name of
    // the main file, or an empty path when not everything could be moved (then
    // nothing is).
    static juce::File setAside (const juce::File& databaseFile, juce::Time when);

    // Notes how the writer leaves the file at a clean close; without a write-ahead
    // log left behind (a connection still open elsewhere) there is nothing to note.
    static void noteCleanClose (const juce::File& databaseFile);

    static juce::File getCloseRecord (const juce::File& databaseFile);

    static constexpr const char* walSuffix = "-wal";
    static constexpr const char* shmSuffix = "-shm";
    static constexpr const char* journalSuffix = "-journal";
    static constexpr const char* closeRecordSuffix = "-closed";
    static constexpr const char* damagedNameRoot = "vexa damaged ";
    // Errors reported by the quick check before it gives up.
    static constexpr int maxErrorsReported = 8;
    // Numbered names tried for one set-aside time ("... (2).db3") before giving up.
    static constexpr int maxSetAsideNames = 1000;

private:
    static Outcome quickCheck (const juce::File& file, int openFlags);
};

} // namespace vexa
