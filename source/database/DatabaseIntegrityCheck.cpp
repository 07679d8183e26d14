#include "database/DatabaseIntegrityCheck.h"

#include "database/DatabaseCopy.h"
#include "database/StorageHelpers.h"

#include "platform/OwnFile.h"
#include "platform/renameFile.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <cstdio>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <sys/stat.h>
#endif

namespace vexa
{

namespace
{
    juce::File sibling (const juce::File& databaseFile, const char* suffix)
    {
        return juce::File (databaseFile.getFullPathName() + suffix);
    }
}

// The change time can't be set back by hand.
juce::String DatabaseIntegrityCheck::fingerprint (const juce::File& file)
{
#if JUCE_LINUX || JUCE_BSD
    struct stat info
    {
    };

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    return juce::StringArray { juce::String ((juce::uint64) info.st_dev), juce::String ((juce::uint64) info.st_ino),
                               juce::String ((juce::int64) info.st_size),
                               juce::String ((juce::int64) info.st_mtim.tv_sec) + "." + juce::String ((juce::int64) info.st_mtim.tv_nsec),
                               juce::String ((juce::int64) info.st_ctim.tv_sec) + "." + juce::String ((juce::int64) info.st_ctim.tv_nsec) }
        .joinIntoString (" ");
#else
    if (! file.existsAsFile())
        return {};

    return file.getFullPathName() + " " + juce::String (file.getSize()) + " "
           + juce::String (file.getLastModificationTime().toMilliseconds());
#endif
}

DatabaseIntegrityCheck::Outcome DatabaseIntegrityCheck::quickCheck (const juce::File& file, int openFlags)
{
    Outcome outcome { Verdict::notChecked, {}, true };

    try
    {
        SQLite::Database db (file.getFullPathName().toStdString(), openFlags);
        // No checkpoint when this connection closes: the main file is never written.
        sqlite3_db_config (db.getHandle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        db.setBusyTimeout (1000);

        SQLite::Statement check (db, "PRAGMA quick_check(" + std::to_string (maxErrorsReported) + ")");
        juce::StringArray errors;

        while (check.executeStep())
        {
            const auto line = storage::textOf (check.getColumn (0));

            if (line != "ok")
                errors.add (line);
        }

        outcome.verdict = errors.isEmpty() ? Verdict::whole : Verdict::damaged;
        outcome.reason = errors.joinIntoString ("; ");
    }
    catch (const SQLite::Exception& e)
    {
        // A busy or unreadable file proves nothing either way.
        const auto code = e.getErrorCode() & 0xff;
        outcome.verdict = code == SQLITE_CORRUPT ? Verdict::damaged : code == SQLITE_NOTADB ? Verdict::foreign
                                                                                            : Verdict::notChecked;
        outcome.hotJournal = e.getExtendedErrorCode() == SQLITE_READONLY_ROLLBACK;
        outcome.reason = e.what();
    }
    catch (const std::exception& e)
    {
        outcome.reason = e.what();
    }

    return outcome;
}

juce::File DatabaseIntegrityCheck::getCloseRecord (const juce::File& databaseFile)
{
    return sibling (databaseFile, closeRecordSuffix);
}

DatabaseIntegrityCheck::Outcome DatabaseIntegrityCheck::check (const juce::File& databaseFile)
{
    const auto wal = sibling (databaseFile, walSuffix);

    // A link would have SQLite write where it points (or make a file there):
    // this product never makes one, nor a folder or pipe, at these names.
    for (const auto& file : { databaseFile, wal, sibling (databaseFile, shmSuffix), sibling (databaseFile, journalSuffix) })
        if (file.isSymbolicLink() || ! OwnFile::isAbsentOrRegular (file))
            return { Verdict::foreign, file.getFileName() + " is not a regular file (a folder, link or pipe this product never makes)" };

    if (! databaseFile.existsAsFile())
        return { Verdict::absent, {} };

    if (databaseFile.getSize() == 0)
        return { Verdict::whole, "empty" };

    juce::String record;

    // Not with a log or a journal beside it: the first connection would play them in.
    if (! wal.exists() && ! sibling (databaseFile, journalSuffix).exists() && OwnFile::readText (getCloseRecord (databaseFile), record) == OwnFile::Result::ok
        && record.trim() == fingerprint (databaseFile))
        return { Verdict::whole, "as the last close left it" };

    const auto shm = sibling (databaseFile, shmSuffix);
    const bool hadWal = wal.exists(), hadShm = shm.exists();
    // What is read on a copy, or what was known when no copy can be made.
    const auto checkCopy = [&databaseFile] (Outcome outcome, const char* what)
    {
        const DatabaseCopy copy (databaseFile);

        if (copy.getFile() == juce::File())
            return outcome;

        outcome = quickCheck (copy.getFile(), SQLite::OPEN_READWRITE);
        outcome.reason = juce::String (what) + outcome.reason;
        return outcome;
    };

    // Even a reader rewrites a log's index in place: a database with a log
    // beside it is checked on a copy, so that the group set aside when it is
    // damaged is byte for byte what was there.
    auto outcome = hadWal ? checkCopy ({ Verdict::notChecked, {} }, "with its log taken in: ")
                          : Outcome { Verdict::notChecked, {} };

    if (outcome.verdict == Verdict::notChecked && ! outcome.readThrough && outcome.reason.isEmpty())
        outcome = quickCheck (databaseFile, SQLite::OPEN_READONLY);

    // A journal left by a crash is rolled back by the first connection that
    // may write, which this one may not; what the rollback makes is checked
    // on a copy, so that a damaged or hostile journal is never played into
    // the file itself.
    if (outcome.verdict == Verdict::notChecked && outcome.hotJournal)
        outcome = checkCopy (outcome, "after its journal's rollback: ");

    // A reader of a database in write-ahead-log mode makes the log and its index
    // when they are missing, and without its checkpoint leaves them: those two,
    // still empty, go again.
    if (! hadWal && wal.getSize() == 0)
        wal.deleteFile();

    if (! hadShm && ! wal.exists())
        shm.deleteFile();

    return outcome;
}

juce::File DatabaseIntegrityCheck::setAside (const juce::File& databaseFile, juce::Time when)
{
    // A name none of whose four files is there, not even as a link to nothing
    // (a rename would replace the link).
    const auto root = damagedNameRoot + when.formatted ("%Y-%m-%d %H-%M-%S");
    juce::File aside;

    for (int n = 1; n <= maxSetAsideNames && aside == juce::File(); ++n)
    {
        const auto candidate = databaseFile.getSiblingFile (root + (n > 1 ? " (" + juce::String (n) + ")" : juce::String()) + databaseFile.getFileExtension());
        bool free = true;

        for (const auto* suffix : { "", walSuffix, shmSuffix, journalSuffix })
            free = free && ! sibling (candidate, suffix).exists() && ! sibling (candidate, suffix).isSymbolicLink();

        if (free)
            aside = candidate;
    }

    if (aside == juce::File())
        return {};

    juce::Array<std::pair<juce::File, juce::File>> moved;
    bool allMoved = true;

    for (const auto* suffix : { "", walSuffix, shmSuffix, journalSuffix })
    {
        const auto from = sibling (databaseFile, suffix);

        if (! from.exists() && ! from.isSymbolicLink())
            continue;

        const auto to = sibling (aside, suffix);

        if (to.exists() || to.isSymbolicLink() || ! renameFile (from, to))
        {
            allMoved = false;
            break;
        }

        moved.add ({ from, to });
    }

    if (allMoved && ! moved.isEmpty())
        return aside;

    // Half moved is worse than not at all: the log would meet another database.
    for (const auto& [from, to] : moved)
        renameFile (to, from);

    return {};
}

void DatabaseIntegrityCheck::noteCleanClose (const juce::File& databaseFile)
{
    const auto record = getCloseRecord (databaseFile);

    if (databaseFile == juce::File() || ! databaseFile.existsAsFile() || sibling (databaseFile, walSuffix).exists())
    {
        record.deleteFile();
        return;
    }

    record.replaceWithText (fingerprint (databaseFile));
}

} // namespace vexa
