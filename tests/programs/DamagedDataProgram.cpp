// Starts instances on seeded damaged data folders (DamagedDataFolders.h), each
// in a child process of its own, and checks what the start-up did with each:
// no crash, hang or runaway memory; a database it opened is whole; a damaged
// one is set aside byte for byte and every row SQLite can still read from it
// (counted here, on a copy, table by table and row by row) is in the new one
// or counted in the alert as left out; nothing else of the user's, nor
// anything a link points to, is moved or changed.
//
//   vexa_damaged_data --run (--seed S | --seed-from-commit DIR) --cases N [--only i,j,...] [--only-file F]
//                     [--work DIR] [--parallel P] [--timeout-seconds T] [--rss-budget-mb M]
//
// Prints one table row and exits 1 when any case failed.

#include "CaseChildren.h"
#include "support/DamagedDataFolders.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace
{
using vexa::hostcheck::ChildOutcome;
namespace damage = vexa::damage;

constexpr const char* damagedTitle = "The sample database was damaged";
const char* const groupSuffixes[] { "", "-wal", "-shm", "-journal" };

juce::File sibling (const juce::File& file, const char* suffix)
{
    return juce::File (file.getFullPathName() + suffix);
}

//==============================================================================
// What a folder holds, entry by entry, links not followed.
struct Entry
{
    char type = 0; // f file, d folder, l link, p pipe, o other
    juce::int64 size = 0;
    juce::uint64 hash = 0;
    juce::String linkTarget;
};

using Snapshot = std::map<juce::String, Entry>;

juce::uint64 hashOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    juce::uint64 h = 1469598103934665603ull;

    for (size_t i = 0; i < block.getSize(); ++i)
        h = (h ^ static_cast<const juce::uint8*> (block.getData())[i]) * 1099511628211ull;

    return h;
}

Entry entryOf (const juce::File& file)
{
    Entry e;
    struct stat info
    {
    };

    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return e;

    if (S_ISLNK (info.st_mode))
    {
        char target[4096] {};
        const auto n = ::readlink (file.getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
        e.type = 'l';
        e.linkTarget = juce::String::fromUTF8 (target, (int) std::max<ssize_t> (0, n));
    }
    else if (S_ISDIR (info.st_mode))
        e.type = 'd';
    else if (S_ISFIFO (info.st_mode))
        e.type = 'p';
    else if (S_ISREG (info.st_mode))
        e.type = 'f', e.size = info.st_size, e.hash = hashOf (file);
    else
        e.type = 'o';

    return e;
}

// Every name in a folder, links to nothing too.
std::vector<juce::File> entriesIn (const juce::File& folder)
{
    std::vector<juce::File> entries;

    if (auto* dir = ::opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const auto* e = ::readdir (dir))
            if (std::strcmp (e->d_name, ".") != 0 && std::strcmp (e->d_name, "..") != 0)
                entries.push_back (folder.getChildFile (juce::String::fromUTF8 (e->d_name)));

        ::closedir (dir);
    }

    return entries;
}

void snapshotInto (Snapshot& snapshot, const juce::File& folder)
{
    const auto top = entryOf (folder);

    if (top.type != 0)
        snapshot[folder.getFullPathName()] = top;

    if (top.type != 'd')
        return;

    for (const auto& child : entriesIn (folder))
    {
        const auto e = entryOf (child);
        snapshot[child.getFullPathName()] = e;

        if (e.type == 'd')
            snapshotInto (snapshot, child);
    }
}

bool sameEntry (const Entry& a, const Entry& b)
{
    return a.type == b.type && a.size == b.size && a.hash == b.hash && a.linkTarget == b.linkTarget;
}

//==============================================================================
// Rows, as text with their types, table by table.
using Rows = std::map<std::string, std::set<std::string>>;

std::string rowText (SQLite::Statement& row, int from)
{
    std::string text;

    for (int c = from; c < row.getColumnCount(); ++c)
    {
        const auto column = row.getColumn (c);
        text += std::to_string (column.getType()) + ":" + (column.isNull() ? std::string() : std::string ((const char*) column.getBlob(), (size_t) column.getBytes())) + "\x1f";
    }

    return text;
}

std::vector<std::string> columnsOf (SQLite::Database& db, const std::string& table)
{
    std::vector<std::string> columns;
    SQLite::Statement info (db, "PRAGMA table_info(\"" + table + "\")");

    while (info.executeStep())
        columns.push_back (info.getColumn (1).getString());

    return columns;
}

// The one column of a table's primary key, or empty.
std::string primaryKeyOf (SQLite::Database& db, const std::string& table)
{
    std::string key;
    int keys = 0;
    SQLite::Statement info (db, "PRAGMA table_info(\"" + table + "\")");

    while (info.executeStep())
        if (info.getColumn (5).getInt() > 0)
            key = info.getColumn (1).getString(), ++keys;

    return keys == 1 ? key : std::string();
}

std::vector<std::string> tablesOf (SQLite::Database& db)
{
    std::vector<std::string> tables;
    SQLite::Statement list (db, "SELECT name FROM sqlite_master WHERE type = 'table' AND sql NOT LIKE 'CREATE VIRTUAL%' "
                                "AND name NOT LIKE 'sqlite%' AND name NOT LIKE 'search_%'");

    while (list.executeStep())
        tables.push_back (list.getColumn (0).getString());

    return tables;
}

std::string columnList (const std::vector<std::string>& columns)
{
    std::string list;

    for (const auto& c : columns)
        list += (list.empty() ? "\"" : ", \"") + c + "\"";

    return list;
}

// Every row SQLite hands out, read two ways each can fail in its own place:
// the table walked whole until damage stops it, and each rowid the
// undamaged file had looked up alone. Of the columns both files have.
Rows readableRows (const juce::File& file, const juce::File& fresh, const damage::BaseDatabase& base)
{
    Rows rows;

    try
    {
        SQLite::Database db (file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Database target (fresh.getFullPathName().toStdString(), SQLite::OPEN_READONLY);
        std::set<std::string> freshTables;

        for (const auto& t : tablesOf (target))
            freshTables.insert (t);

        for (const auto& table : tablesOf (db))
        {
            if (freshTables.count (table) == 0)
                continue;

            std::vector<std::string> shared;
            const auto had = columnsOf (target, table);

            // The start-up marks a source whose folder is missing: that column may change.
            for (const auto& column : columnsOf (db, table))
                if (std::find (had.begin(), had.end(), column) != had.end() && ! (table == "filesources" && column == "status"))
                    shared.push_back (column);

            if (shared.empty())
                continue;

            // A row is the same row by its key: the start-up's own work (the
            // analysis of files it finds missing, say) may change its values.
            // Every column is read, so that the row counts as readable only when all of it is.
            const auto key = primaryKeyOf (target, table);
            const auto keyAt = std::find (shared.begin(), shared.end(), key);
            const int keyColumn = key.empty() || keyAt == shared.end() ? -1 : (int) (keyAt - shared.begin());
            const auto identity = [keyColumn] (SQLite::Statement& row)
            {
                auto whole = rowText (row, 0);
                return keyColumn < 0 ? whole : std::to_string (row.getColumn (keyColumn).getInt64());
            };

            auto& set = rows[table];

            try
            {
                SQLite::Statement walk (db, "SELECT " + columnList (shared) + " FROM \"" + table + "\"");

                while (walk.executeStep())
                    set.insert (identity (walk));
            }
            catch (const std::exception&)
            {
            }

            if (base.rowids.count (table) == 0)
                continue;

            try
            {
                SQLite::Statement one (db, "SELECT " + columnList (shared) + " FROM \"" + table + "\" WHERE rowid = ?");

                for (const auto rowid : base.rowids.at (table))
                {
                    try
                    {
                        one.reset();
                        one.bind (1, (int64_t) rowid);

                        if (one.executeStep())
                            set.insert (identity (one));
                    }
                    catch (const std::exception&)
                    {
                    }
                }
            }
            catch (const std::exception&)
            {
            }
        }
    }
    catch (const std::exception&)
    {
    }

    return rows;
}

bool quickCheckPasses (const juce::File& file)
{
    try
    {
        SQLite::Database db (file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);
        SQLite::Statement check (db, "PRAGMA quick_check");
        return check.executeStep() && check.getColumn (0).getString() == "ok";
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// A copy of a database and its log and journal (not the log's index, which
// SQLite rebuilds), opened for writing there so that it rolls a journal back
// or reads a log as the product's own connection would.
juce::File copyOfGroup (const juce::File& db, const juce::File& folder)
{
    folder.deleteRecursively();
    folder.createDirectory();
    const auto copy = folder.getChildFile ("copy.db3");

    for (const auto* suffix : { "", "-wal", "-journal" })
        if (entryOf (sibling (db, suffix)).type == 'f')
            sibling (db, suffix).copyFileTo (sibling (copy, suffix));

    return copy;
}

juce::String lineAfter (const std::string& log, const juce::String& key)
{
    for (const auto& line : juce::StringArray::fromLines (juce::String (log)))
        if (line.startsWith (key + " "))
            return line.fromFirstOccurrenceOf (key + " ", false, false);

    return {};
}

// The number before a phrase of the alert ("12 that the new database could not take").
int numberBefore (const juce::String& text, const juce::String& phrase)
{
    const auto at = text.indexOf (phrase);

    if (at <= 0)
        return 0;

    return text.substring (0, at).trimEnd().fromLastOccurrenceOf (" ", false, false).getIntValue();
}

struct Row
{
    int cases = 0, crashes = 0, hangs = 0, excessMemory = 0, wrong = 0;
    long peakRssKb = 0;
};

//==============================================================================
// One case: what it may and may not have done.
std::vector<std::string> judge (const damage::FolderCase& c, const ChildOutcome& o, const Snapshot& before,
                                const juce::File& originals, const juce::File& scratch, const damage::BaseDatabase& base)
{
    std::vector<std::string> faults;
    const auto result = lineAfter (o.log, "result");
    const auto alert = lineAfter (o.log, "alert");
    const auto message = lineAfter (o.log, "alert-message");
    const auto& db = c.databaseFile;
    const bool setAside = alert == damagedTitle;
    const bool refused = result.startsWith ("refused");

    if (result.isEmpty())
        faults.push_back ("no result");

    if (c.mustRefuse && ! refused)
        faults.push_back ("started on it (" + result.toStdString() + ") instead of refusing");

    if (c.mustSetAside && ! setAside)
        faults.push_back ("the damaged database was not set aside");

    // The damaged group as it was, kept aside under one dated name.
    const auto asideFiles = db.getParentDirectory().findChildFiles (juce::File::findFiles, false, "vexa damaged *.db3");
    juce::File aside;

    for (const auto& f : asideFiles)
        if (entryOf (f).type == 'f' && before.count (f.getFullPathName()) == 0)
            aside = f;

    const auto originalDb = originals.getChildFile ("copy.db3");

    if (setAside)
    {
        if (aside == juce::File())
            faults.push_back ("alert says set aside, but no new set-aside file");
        else
            for (const auto* suffix : { "", "-wal", "-journal" })
            {
                const auto was = before.find (sibling (db, suffix).getFullPathName());

                if (was != before.end() && was->second.type == 'f' && ! sameEntry (entryOf (sibling (aside, suffix)), was->second))
                    faults.push_back (std::string ("the set-aside ") + (*suffix != 0 ? suffix : "database") + " is not the damaged one byte for byte");
            }

        if (entryOf (db).type != 'f' || ! quickCheckPasses (copyOfGroup (db, scratch.getChildFile ("fresh"))))
            faults.push_back ("the new database is not whole");
    }
    else if (! refused && ! result.isEmpty())
    {
        // Started on the file it found: that file was whole, or made whole by its journal.
        if (entryOf (db).type == 'f' && ! quickCheckPasses (copyOfGroup (db, scratch.getChildFile ("opened"))))
            faults.push_back ("started on a damaged database without setting it aside");
    }

    // Every row still readable in the damaged file is in the new one, or counted as left out.
    if (! refused && originalDb.existsAsFile() && entryOf (db).type == 'f')
    {
        const auto fresh = copyOfGroup (db, scratch.getChildFile ("fresh-rows"));
        const auto readable = readableRows (copyOfGroup (originalDb, scratch.getChildFile ("original")), fresh, base);
        const auto now = readableRows (fresh, fresh, {});
        const auto leftOut = setAside ? numberBefore (message, "that the new database could not take") : 0;
        int missing = 0;
        std::string where;

        for (const auto& [table, rows] : readable)
        {
            // The start-up writes its own bookkeeping there.
            if (table == "appmeta" && ! setAside)
                continue;

            const auto& have = now.count (table) != 0 ? now.at (table) : std::set<std::string>();
            int missingHere = 0;

            for (const auto& r : rows)
                missingHere += have.count (r) == 0 ? 1 : 0;

            if (missingHere > 0)
                where += " " + table + " " + std::to_string (missingHere) + " of " + std::to_string (rows.size());

            missing += missingHere;
        }

        if (missing > leftOut)
            faults.push_back (std::to_string (missing) + " readable rows lost (" + std::to_string (leftOut) + " said to be left out):" + where);
    }

    // Nothing else moved or changed: every entry that was there still is, as
    // it was (the database group, when set aside or opened, aside; the
    // product's own small files may be set aside beside themselves).
    for (const auto& [path, was] : before)
    {
        const juce::File file (path);
        const auto now = entryOf (file);
        bool inGroup = false;

        for (const auto* suffix : groupSuffixes)
            inGroup = inGroup || path == sibling (db, suffix).getFullPathName();

        if (inGroup && was.type == 'f' && ! refused)
            continue;

        if (sameEntry (now, was))
            continue;

        if (was.type == 'd' && now.type == 'd')
            continue;

        bool keptBeside = false;

        if (was.type == 'f' && ! path.contains ("/user/"))
            for (const auto& other : entriesIn (file.getParentDirectory()))
                keptBeside = keptBeside || sameEntry (entryOf (other), was);

        if (! keptBeside)
            faults.push_back (file.getFileName().toStdString() + " was " + (now.type == 0 ? "removed" : "changed"));
    }

    return faults;
}

int run (int argc, char** argv)
{
    const auto options = vexa::hostcheck::runOptions (argc, argv, "vexa-damaged-data");
    const juce::File work (options.work);
    work.deleteRecursively();
    const auto base = damage::makeBaseDatabase (work.getChildFile ("base/vexa.db3"));

    if (base.rowids.empty())
    {
        std::cerr << "could not write the base database\n";
        return 2;
    }

    std::vector<damage::FolderCase> cases;
    std::vector<Snapshot> before;
    std::vector<vexa::hostcheck::ChildCommand> commands;

    for (const auto index : options.indices)
    {
        const auto folder = work.getChildFile ("cases/case-" + juce::String (index));
        const auto home = folder.getChildFile ("home"), user = folder.getChildFile ("user");
        auto c = damage::makeFolderCase (options.seed, index, base, home, user);
        Snapshot snapshot;
        snapshotInto (snapshot, home.getChildFile (".config"));
        snapshotInto (snapshot, user);
        copyOfGroup (c.databaseFile, folder.getChildFile ("original"));
        before.push_back (std::move (snapshot));
        commands.push_back ({ { VEXA_STARTUP_PROGRAM }, home.getFullPathName().toStdString() });
        cases.push_back (std::move (c));
    }

    std::cout << "seed " << options.seed << options.seedOrigin << ", replay with --seed " << options.seed << ", " << cases.size()
              << " damaged data folders of " << damage::numFolderClasses << " classes, timeout " << options.timeoutSeconds
              << " s, memory budget " << options.budgetKb / 1024 << " MB\n\n";

    const auto outcomes = vexa::hostcheck::runChildren (commands, options.parallel, std::chrono::seconds (options.timeoutSeconds),
                                                        work.getChildFile ("logs").getFullPathName().toStdString());
    Row row;
    row.cases = (int) cases.size();
    std::vector<std::string> failures;

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& o = outcomes[i];
        const auto& c = cases[i];
        const auto folder = work.getChildFile ("cases/case-" + juce::String (c.index));
        const auto rssKb = o.ownPeakRssKb();
        row.peakRssKb = std::max (row.peakRssKb, rssKb);
        std::vector<std::string> faults;

        if (o.kind == ChildOutcome::Kind::crashed)
            ++row.crashes, faults.push_back (o.describe());
        else if (o.kind == ChildOutcome::Kind::hung)
            ++row.hangs, faults.push_back (o.describe());
        else if (! o.passed())
            ++row.wrong, faults.push_back (o.describe());
        else if (auto judged = judge (c, o, before[i], folder.getChildFile ("original"), folder.getChildFile ("scratch"), base); ! judged.empty())
            ++row.wrong, faults.insert (faults.end(), judged.begin(), judged.end());

        if (rssKb > options.budgetKb)
            ++row.excessMemory, faults.push_back ("peak RSS " + std::to_string (rssKb / 1024) + " MB");

        if (! faults.empty())
        {
            std::string line = "  case " + std::to_string (c.index) + " (" + c.description.toStdString() + "):";

            for (const auto& f : faults)
                line += " " + f + ";";

            failures.push_back (line + "\n" + vexa::hostcheck::lastLines (o.log, 6));
        }
    }

    std::cout << "| path | cases | crashes | hangs | memory over budget | wrong | peak RSS |\n|---|---|---|---|---|---|---|\n"
              << "| data folder | " << row.cases << " | " << row.crashes << " | " << row.hangs << " | " << row.excessMemory << " | "
              << row.wrong << " | " << row.peakRssKb / 1024 << " MB |" << std::endl;

    for (const auto& f : failures)
        std::cerr << f;

    if (failures.empty())
        work.deleteRecursively();

    return failures.empty() ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::StringArray args (argv + 1, argc - 1);

    if (args.contains ("--run"))
        return run (argc, argv);

    std::cerr << "usage: vexa_damaged_data --run (--seed S | --seed-from-commit DIR) --cases N [--only i,j] [--work DIR] [--parallel P]\n";
    return 2;
}
