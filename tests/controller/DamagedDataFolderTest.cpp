// Instances started, each in a child process of its own, on data folders
// damaged the ways files get damaged: a database with zeroed pages, flipped
// bits or cut short, pipes, folders and huge or deeply nested files where the
// product's own files belong. None may crash, hang or grow without bound; the
// user's files stay byte for byte as they were (in place or set aside), and a
// damaged database is never opened for writing.

#include "database/LocalDataService.h"
#include "hosts/CaseChildren.h"
#include "support/DatabaseTestHelpers.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <map>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa
{
namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr int parallelChildren = 2;
    constexpr auto childTimeout = std::chrono::seconds (60);
    // In kilobytes, as the child reports it: 262144 KB is 256 MB, four times the largest file used
    // below, which has a 64 MB string.
    constexpr juce::int64 peakMemoryLimitKb = 256 * 1024;
    constexpr const char* damagedTitle = "The sample database was damaged";

    // The value also steers the checks: only folders that should start normally may have their
    // database changed, and only the other two kinds have it watched for writes.
    enum class Expect
    {
        starts,      // with no alert
        startsFresh, // on a new database, the damaged one set aside, with the alert
        refused      // the "database" start-up error, the file left as it was
    };

    // The maker fills an empty data folder before the child starts. A case that names no
    // expectation must start without an alert.
    struct Case
    {
        juce::String name;
        std::function<void (const juce::File& dataFolder)> make;
        Expect expect = Expect::starts;
    };

    //==============================================================================
    // A database of the current schema with a few thousand files: many pages.
    juce::MemoryBlock makeSeededDatabase (const juce::File& file)
    {
        {
            // The inner scope closes the service before the same file is opened directly for the
            // bulk inserts.
            LocalDataService service;
            EXPECT_TRUE (service.open (file, true));
        }

        {
            auto db = test::openDirectly (file);
            db.exec ("INSERT INTO filesources VALUES (1, 'Samples', '/home/user/Samples', 1, 3000, 3000, 0, 0, 0)");
            // The recursive query counts from 1 to 3000 and makes one row per number. For x = 3
            // that is hash h3, name Kick_3_punchy_dry.wav, length 103 and loop 1.
            db.exec ("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
                     "INSERT INTO files (id, hash, path, status, timestamp, source_id, name, length, loop, folder_id) "
                     "SELECT x, 'h' || x, 'Drums/Kicks', 1, 0, 1, 'Kick_' || x || '_punchy_dry.wav', 100 + x, x % 3 = 0, 1 FROM n");
            db.exec ("INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, length, loop, tag_hash, folder_id) "
                     "SELECT id, 0, path, name, source_id, length, loop, 0, 1 FROM files");
            db.exec ("INSERT INTO sample_meta (id, tempo, key, length, loop) SELECT id, 120, id % 37, length, loop FROM files");
            // Moves everything in the write-ahead log into the main file. Without it, deleting the
            // log below could lose the rows just inserted.
            db.exec ("PRAGMA wal_checkpoint(TRUNCATE)");
        }

        // By now the connection is closed by its scope. Only the main file's bytes are returned,
        // so each case starts from a database that needs no companion file.
        juce::File (file.getFullPathName() + "-wal").deleteFile();
        juce::File (file.getFullPathName() + "-shm").deleteFile();
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    int pageSizeOf (const juce::MemoryBlock& bytes)
    {
        const auto* b = static_cast<const juce::uint8*> (bytes.getData());
        // SQLite keeps its page size big-endian at offset 16 of the header: bytes 0x10 0x00 give
        // 4096. The largest size, 65536, does not fit in two bytes and is stored as 1.
        const int size = (b[16] << 8) | b[17];
        return size == 1 ? 65536 : size;
    }

    // Takes the bytes by value, so the seeded original stays whole for the other cases. The fixed
    // seed picks the same pages on every run.
    juce::MemoryBlock zeroPages (juce::MemoryBlock bytes, int count, int seed)
    {
        const int pageSize = pageSizeOf (bytes);
        const int pages = (int) (bytes.getSize() / (size_t) pageSize);
        juce::Random random (seed);
        // A set, so a page drawn twice counts once. The loop's limit is also capped at the number
        // of pages after the first, otherwise a small file would never satisfy it.
        std::set<int> chosen;

        // Any page after the first.
        while ((int) chosen.size() < juce::jmin (count, pages - 1))
            chosen.insert (1 + random.nextInt (pages - 1));

        // Indexes start at 0, so with 4096-byte pages index 3 clears bytes 12288 to 16383. Index 0
        // is never chosen, which keeps the file header and the start of the schema readable.
        for (auto page : chosen)
            std::memset (static_cast<char*> (bytes.getData()) + (size_t) page * (size_t) pageSize, 0, (size_t) pageSize);

        return bytes;
    }

    // 32 bits, in the b-tree headers of pages after the first or anywhere.
    juce::MemoryBlock flipBits (juce::MemoryBlock bytes, int seed, bool inPageHeaders)
    {
        const int pageSize = pageSizeOf (bytes);
        const int pages = (int) (bytes.getSize() / (size_t) pageSize);
        juce::Random random (seed);

        // Flipping is an exclusive-or, so a bit drawn twice returns to its old value; 32 is
        // therefore the most that can differ.
        for (int i = 0; i < 32; ++i)
        {
            // A b-tree page header takes 8 bytes on a leaf and 12 on an interior page, hence the
            // range of 12. With 4096-byte pages, index 2 and offset 5 give byte 8197. The other
            // branch starts at 100 to spare the file header.
            const auto offset = inPageHeaders ? (size_t) (1 + random.nextInt (pages - 1)) * (size_t) pageSize + (size_t) random.nextInt (12)
                                              : (size_t) (100 + random.nextInt ((int) bytes.getSize() - 100));
            static_cast<juce::uint8*> (bytes.getData())[offset] ^= (juce::uint8) (1 << random.nextInt (8));
        }

        return bytes;
    }

    // What SQLite's quick check says of these bytes, read from a scratch copy.
    bool quickCheckFails (const juce::MemoryBlock& bytes, const juce::File& scratch)
    {
        scratch.replaceWithData (bytes.getData(), bytes.getSize());
        bool fails = false;

        try
        {
            // Opened read-only and inside the try block, so the connection is closed before the
            // scratch file is deleted.
            SQLite::Database db (scratch.getFullPathName().toStdString(), SQLite::OPEN_READONLY);
            SQLite::Statement check (db, "PRAGMA quick_check");
            // An intact database yields a single row reading ok, so the first row decides. No row,
            // or an exception while opening or stepping, counts as damage too.
            fails = ! check.executeStep() || check.getColumn (0).getString() != "ok";
        }
        catch (const std::exception&)
        {
            fails = true;
        }

        scratch.deleteFile();
        return fails;
    }

    // Rows of each ordinary table that SQLite reads whole before it meets damage.
    std::map<std::string, int> readableRows (const juce::MemoryBlock& bytes, const juce::File& scratch)
    {
        scratch.replaceWithData (bytes.getData(), bytes.getSize());
        std::map<std::string, int> rows;

        try
        {
            SQLite::Database db (scratch.getFullPathName().toStdString(), SQLite::OPEN_READONLY);
            std::vector<std::string> tables;
            // Virtual tables are left out because their content lives in other tables, and so are
            // SQLite's own tables.
            SQLite::Statement list (db, "SELECT name FROM sqlite_master WHERE type = 'table' AND sql NOT LIKE 'CREATE VIRTUAL%' "
                                        "AND name NOT LIKE 'sqlite%'");

            while (list.executeStep())
                tables.push_back (list.getColumn (0).getString());

            for (const auto& table : tables)
            {
                // The inner try is per table: damage ends the count for that table but keeps the
                // rows already counted, and the next table is still read.
                try
                {
                    // A damaged tree can hand one row out twice: each counts once.
                    SQLite::Statement read (db, "SELECT rowid, * FROM \"" + table + "\"");
                    std::set<long long> seen;

                    while (read.executeStep())
                    {
                        // Fetching each column as text makes SQLite read the whole value, so a row
                        // whose later columns are unreadable throws before it is counted.
                        for (int c = 0; c < read.getColumnCount(); ++c)
                            (void) read.getColumn (c).getString();

                        // Column 0 is the rowid that the query puts first, and the insert reports
                        // whether it is new.
                        if (seen.insert (read.getColumn (0).getInt64()).second)
                            ++rows[table];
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

        scratch.deleteFile();
        return rows;
    }

    juce::MemoryBlock fileBytes (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    void makePipe (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        // A fatal assertion in a helper only returns from the helper. The test is marked failed
        // but the remaining cases are still built.
        ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    }

    // With depth 2 and x inside, the tags <a> and </a> give <a><a>x</a></a>.
    juce::String nested (const juce::String& open, const juce::String& close, int depth, const juce::String& inside = {})
    {
        return juce::String::repeatedString (open, depth) + inside + juce::String::repeatedString (close, depth);
    }

    // A file of `bytes` letters between two texts, written in pieces.
    std::function<void (const juce::File&)> bigFile (const char* name, const juce::String& before, size_t bytes, const juce::String& after)
    {
        // The captures are copies, but the name is copied as a pointer, so callers must pass text
        // that outlives the case, such as a literal.
        return [=] (const juce::File& folder)
        {
            const auto file = folder.getChildFile (name);
            file.getParentDirectory().createDirectory();
            juce::FileOutputStream out (file);
            out.truncate();
            out << before;
            const std::string piece (65536, 'a');

            // Writing in pieces avoids building the whole content in memory: 5 MB takes 80 pieces
            // and 64 MB takes 1024. The minimum below trims the last piece when the size is not a
            // multiple.
            for (size_t written = 0; written < bytes; written += piece.size())
                out.write (piece.data(), juce::jmin (piece.size(), bytes - written));

            out << after;
        };
    }

    //==============================================================================
    bool isPipe (const juce::File& file)
    {
        struct stat info
        {
        };
        // Looks at the entry itself without following links and without opening it, since opening
        // a pipe for reading can block until a writer appears.
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
    }

    // Every regular file and pipe below the folder, by path, with its bytes.
    struct Snapshot
    {
        std::map<juce::String, juce::MemoryBlock> files;
        juce::StringArray pipes;
    };

    Snapshot snapshotOf (const juce::File& folder)
    {
        Snapshot snapshot;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        {
            const auto& file = entry.getFile();

            // The pipe test comes first so that no pipe is ever loaded as a file, which could
            // block the test.
            if (isPipe (file))
                snapshot.pipes.add (file.getFullPathName());
            else if (file.existsAsFile())
                file.loadFileAsData (snapshot.files[file.getFullPathName()]);
        }

        return snapshot;
    }

    // Each original is still in its folder, at its place or set aside beside it.
    void expectOriginalsKept (const Snapshot& before, bool databaseMayChange)
    {
        // A file set aside has a new name, so the search goes by content: a sibling of the same
        // size with equal bytes is enough.
        for (const auto& [path, bytes] : before.files)
        {
            const juce::File original (path);

            // The prefix also covers the database's companion files, such as its log and journal,
            // which a normal start may create, change or remove.
            if (databaseMayChange && original.getFileName().startsWith ("vexa.db3"))
                continue;

            bool found = false;

            for (const auto& sibling : original.getParentDirectory().findChildFiles (juce::File::findFiles, false))
            {
                // The cheap size comparison avoids loading most siblings, and the pipe test has to
                // precede the load.
                if (sibling.getSize() != (juce::int64) bytes.getSize() || isPipe (sibling))
                    continue;

                juce::MemoryBlock now;
                sibling.loadFileAsData (now);
                found = found || now == bytes;
            }

            EXPECT_TRUE (found) << original.getFileName() << " is not kept byte for byte";
        }

        for (const auto& path : before.pipes)
        {
            const juce::File original (path);
            bool found = false;

            // Pipes have no bytes to compare, so one pipe left in the same folder is accepted
            // whatever its name.
            for (const auto& entry : juce::RangedDirectoryIterator (original.getParentDirectory(), false, "*", juce::File::findFilesAndDirectories))
                found = found || isPipe (entry.getFile());

            EXPECT_TRUE (found) << original.getFileName() << " (a pipe) is gone";
        }
    }

    juce::String lineAfter (const std::string& log, const juce::String& key)
    {
        // The first matching line wins. With the key result, the line "result refused database"
        // gives "refused database"; a missing key gives an empty string, which is how a start
        // without an alert shows.
        for (const auto& line : juce::StringArray::fromLines (juce::String (log)))
            if (line.startsWith (key + " "))
                return line.fromFirstOccurrenceOf (key + " ", false, false);

        return {};
    }
}

TEST (DamagedDataFolder, NoDamagedFolderCrashesHangsOrGrowsAndTheUsersFilesStayAsTheyWere)
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("damaged-folders");
    // Removes what an earlier run left behind if it stopped at an assertion before its own
    // clean-up.
    root.deleteRecursively();
    ASSERT_TRUE (root.createDirectory());

    const auto seeded = makeSeededDatabase (root.getChildFile ("seed.db3"));
    ASSERT_GT (seeded.getSize(), 100000u);
    const auto scratch = root.getChildFile ("scratch.db3");

    const auto database = [] (const juce::File& folder)
    { return folder.getChildFile ("vexa.db3"); };
    // Returns a maker that holds its own copy of the bytes, so the case does not depend on the
    // caller's temporary.
    const auto writeDatabase = [database] (const juce::MemoryBlock& bytes)
    {
        return [database, bytes] (const juce::File& folder)
        { writeBytes (database (folder), bytes); };
    };

    std::vector<Case> cases;

    const auto addDamagedDatabase = [&] (const juce::String& name, const juce::MemoryBlock& bytes, bool mustBeCaught)
    {
        // The expectation follows from what SQLite says of the damaged bytes, not from the kind of
        // damage: a failed check must lead to a fresh database, a passed one to a normal start.
        const bool fails = quickCheckFails (bytes, scratch);
        EXPECT_TRUE (fails || ! mustBeCaught) << name << ": the damage should fail the quick check";
        cases.push_back ({ name, writeDatabase (bytes), fails ? Expect::startsFresh : Expect::starts });
    };

    for (const int pages : { 1, 3, 10 })
        for (const int seed : { 1, 2 })
            addDamagedDatabase ("vexa.db3, " + juce::String (pages) + " pages zeroed (seed " + juce::String (seed) + ")",
                                zeroPages (seeded, pages, seed), true);

    for (const int seed : { 11, 12, 13 })
        addDamagedDatabase ("vexa.db3, 32 bits flipped in page headers (seed " + juce::String (seed) + ")", flipBits (seeded, seed, true), true);

    // These bits may land where the quick check does not notice, in stored text for example, so
    // passing the check is allowed here and the case then expects a normal start.
    for (const int seed : { 21, 22 })
        addDamagedDatabase ("vexa.db3, 32 bits flipped anywhere (seed " + juce::String (seed) + ")", flipBits (seeded, seed, false), false);

    {
        juce::MemoryBlock half (seeded.getData(), seeded.getSize() / 2);
        addDamagedDatabase ("vexa.db3 cut in half", half, true);
    }

    // The control case: the same bytes undamaged must start with no alert and nothing set aside.
    cases.push_back ({ "vexa.db3 whole", writeDatabase (seeded), Expect::starts });
    // The makers below capture by reference, which holds because they run within this test while
    // the seeded bytes and helper lambdas are still alive.
    cases.push_back ({ "vexa.db3 whole, its log a pipe", [&] (const juce::File& f)
                       {
                           writeBytes (database (f), seeded);
                           makePipe (f.getChildFile ("vexa.db3-wal"));
                       },
                       Expect::refused });
    cases.push_back ({ "vexa.db3 whole, a pipe as its rollback journal", [&] (const juce::File& f)
                       {
                           writeBytes (database (f), seeded);
                           makePipe (f.getChildFile ("vexa.db3-journal"));
                       },
                       Expect::refused });
    // Nothing the product did not make is moved or renamed: it refuses to start.
    cases.push_back ({ "vexa.db3 a pipe", [&] (const juce::File& f)
                       { makePipe (database (f)); },
                       Expect::refused });
    // The note inside gives the snapshot a file to follow, since folders themselves are not
    // recorded.
    cases.push_back ({ "vexa.db3 a folder", [&] (const juce::File& f)
                       { database (f).createDirectory(); database (f).getChildFile ("my notes.txt").replaceWithText ("mine"); },
                       Expect::refused });
    cases.push_back ({ "vexa.db3 whole, a folder as its log", [&] (const juce::File& f)
                       {
                           writeBytes (database (f), seeded);
                           f.getChildFile ("vexa.db3-wal").createDirectory();
                       },
                       Expect::refused });
    // The phrase has 15 characters, so 400 repeats make exactly the 6000 bytes copied. Content
    // that was never a database is refused, not replaced like a damaged one.
    cases.push_back ({ "vexa.db3 not a database", [&] (const juce::File& f)
                       { writeBytes (database (f), juce::MemoryBlock (juce::String::repeatedString ("not a database ", 400).toRawUTF8(), 6000)); },
                       Expect::refused });

    const auto settings = [] (const juce::File& f)
    { return f.getChildFile ("settings.xml"); };
    const auto tagTree = [] (const juce::File& f)
    { return f.getChildFile ("tagTree.json"); };
    const auto text = [] (const std::function<juce::File (const juce::File&)> where, const juce::String& content)
    {
        return [where, content] (const juce::File& f)
        { where (f).getParentDirectory().createDirectory(); where (f).replaceWithText (content); };
    };

    cases.push_back ({ "settings.xml, 100,000 nested elements", text (settings, "<SETTINGS>" + nested ("<a>", "</a>", 100000) + "</SETTINGS>") });
    // The root plus 64 inner elements make 65 levels. Each attribute value contains a self-closing
    // mark inside quotes, so counting depth by plain text search would take these elements for
    // closed ones.
    cases.push_back ({ "settings.xml, 65 nested elements", text (settings, "<SETTINGS>" + nested ("<a x=\"/>\">", "</a>", 64) + "</SETTINGS>") });
    cases.push_back ({ "settings.xml, 100,000 unclosed elements", text (settings, "<SETTINGS>" + juce::String::repeatedString ("<a>", 100000)) });
    cases.push_back ({ "settings.xml a pipe", [&] (const juce::File& f)
                       { makePipe (settings (f)); } });
    cases.push_back ({ "settings.xml of 5 MB", bigFile ("settings.xml", "<SETTINGS x=\"", 5 << 20, "\"/>") });
    // The innermost value 1 keeps the text valid JSON, so depth is the only thing unusual about
    // it. The array case below is likewise balanced.
    cases.push_back ({ "tagTree.json, objects nested 100,000 deep", text (tagTree, nested ("{\"a\":", "}", 100000, "1")) });
    cases.push_back ({ "tagTree.json, arrays nested 100,000 deep in a tag's names",
                       text (tagTree, "{\"Drums\": {\"names\": " + nested ("[", "]", 100000) + "}}") });
    cases.push_back ({ "tagTree.json, one string of 64 MB", bigFile ("tagTree.json", "{\"Drums\": {\"names\": [\"", 64 << 20, "\"]}}") });
    cases.push_back ({ "tagTree.json a pipe", [&] (const juce::File& f)
                       { makePipe (tagTree (f)); } });
    cases.push_back ({ "keymap.xml, 100,000 nested elements", text ([] (const juce::File& f)
                                                                    { return f.getChildFile ("keymap.xml"); },
                                                                    "<KEYMAPPINGS>" + nested ("<a>", "</a>", 100000) + "</KEYMAPPINGS>") });
    cases.push_back ({ "keymap.xml a pipe", [&] (const juce::File& f)
                       { makePipe (f.getChildFile ("keymap.xml")); } });
    cases.push_back ({ "geo.cache a pipe", [&] (const juce::File& f)
                       { makePipe (f.getChildFile ("geo.cache")); } });
    cases.push_back ({ "config/userDbLocation a pipe", [&] (const juce::File& f)
                       { makePipe (f.getChildFile ("config/userDbLocation")); } });
    cases.push_back ({ "config/userDbLocation of 5 MB", bigFile ("config/userDbLocation", "/", 5 << 20, "") });

    //==============================================================================
    // Build every folder, note what the user had, and watch each damaged
    // database for being opened for writing.
    const int watcher = inotify_init1 (IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE (watcher, 0);
    // Maps an inotify watch descriptor back to the index of its case.
    std::map<int, size_t> watchedDatabase;
    std::vector<Snapshot> before;
    std::vector<hostcheck::ChildCommand> commands;

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto home = root.getChildFile ("case-" + juce::String ((int) i)).getChildFile ("home");
        const auto dataFolder = home.getChildFile (".config/Vexa");
        ASSERT_TRUE (dataFolder.createDirectory());
        cases[i].make (dataFolder);
        // The order matters: the snapshot and the watch come after the folder is filled, so the
        // maker's own writes are not reported, and before any child runs.
        before.push_back (snapshotOf (dataFolder));

        // A watch follows the file itself rather than its name, so it still reports writes after
        // the database is renamed aside. Closing a file that was opened for writing is reported
        // even if nothing was written.
        if (cases[i].expect != Expect::starts && database (dataFolder).existsAsFile())
            watchedDatabase[inotify_add_watch (watcher, database (dataFolder).getFullPathName().toRawUTF8(), IN_MODIFY | IN_CLOSE_WRITE)] = i;

        // Each child gets a home folder of its own, so cases running side by side share no data
        // folder.
        commands.push_back ({ { VEXA_STARTUP_PROGRAM }, home.getFullPathName().toStdString() });
    }

    const auto outcomes = hostcheck::runChildren (commands, parallelChildren, childTimeout,
                                                  root.getChildFile ("logs").getFullPathName().toStdString());

    std::set<size_t> writtenTo;
    // The buffer is read through event pointers, so it needs the alignment of that structure.
    alignas (inotify_event) char events[65536];

    // The children have finished and their events are queued. The descriptor does not block, so a
    // read on an empty queue returns an error and ends the loop.
    for (auto got = ::read (watcher, events, sizeof (events)); got > 0; got = ::read (watcher, events, sizeof (events)))
        for (char* p = events; p < events + got; p += sizeof (inotify_event) + reinterpret_cast<inotify_event*> (p)->len)
            if (const auto* event = reinterpret_cast<inotify_event*> (p); (event->mask & (IN_MODIFY | IN_CLOSE_WRITE)) != 0)
                writtenTo.insert (watchedDatabase[event->wd]);

    ::close (watcher);

    //==============================================================================
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        const auto& outcome = outcomes[i];
        SCOPED_TRACE (c.name);
        const auto dataFolder = juce::File (commands[i].home).getChildFile (".config/Vexa");

        // A child that did not pass may have left an incomplete log, so its last lines are shown
        // and the remaining checks are skipped for this case.
        if (! outcome.passed())
        {
            ADD_FAILURE() << outcome.describe() << "\n"
                          << hostcheck::lastLines (outcome.log, 20);
            continue;
        }

        const auto result = lineAfter (outcome.log, "result");
        const auto alert = lineAfter (outcome.log, "alert");
        const auto peakKb = lineAfter (outcome.log, "peak-rss-kb").getLargeIntValue();
        // A missing memory line reads as 0, which would slip under the upper limit, so the value
        // must also be above zero.
        EXPECT_GT (peakKb, 0);
        EXPECT_LT (peakKb, peakMemoryLimitKb) << "peak memory";

        // When a normal start is expected, the database and its companions are exempt; settings,
        // tag trees and the other files must still match.
        expectOriginalsKept (before[i], c.expect == Expect::starts);
        EXPECT_EQ (writtenTo.count (i), 0u) << "the damaged database was opened for writing";

        const auto setAside = dataFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "vexa damaged *.db3");

        switch (c.expect)
        {
            case Expect::starts:
                EXPECT_EQ (result, "started");
                EXPECT_EQ (alert, "");
                EXPECT_TRUE (setAside.isEmpty());
                break;

            case Expect::startsFresh:
                EXPECT_EQ (result, "started");
                EXPECT_EQ (alert, damagedTitle);
                EXPECT_EQ (setAside.size(), 1);
                EXPECT_TRUE (database (dataFolder).existsAsFile() && ! isPipe (database (dataFolder))) << "a fresh database";

                // The check is repeated because the expectation above does not stop the test, and
                // loading a pipe could block.
                if (! isPipe (database (dataFolder)))
                {
                    EXPECT_FALSE (quickCheckFails (fileBytes (database (dataFolder)), scratch)) << "the fresh database is whole";
                }

                // Every row still readable in the damaged file is in the fresh one.
                if (setAside.size() == 1 && database (dataFolder).existsAsFile())
                {
                    // Both files are read by the same function, so unreadable rows are left out of
                    // the two counts in the same way.
                    const auto fresh = readableRows (fileBytes (database (dataFolder)), scratch);

                    // Compares counts per table: if 2100 of 3000 rows can still be read in the
                    // damaged file, the fresh one needs at least 2100. More is accepted, and an
                    // absent table counts as 0.
                    for (const auto& [table, rows] : readableRows (fileBytes (setAside[0]), scratch))
                        EXPECT_GE (fresh.count (table) != 0 ? fresh.at (table) : 0, rows) << table << ": readable rows not carried over";
                }
                break;

            case Expect::refused:
                EXPECT_EQ (result, "refused database");
                EXPECT_EQ (alert, "Error starting : database");
                // A refusal must not set anything aside either, which together with the snapshot
                // comparison shows that the user's entry stayed.
                EXPECT_TRUE (setAside.isEmpty());
                break;
        }
    }

    root.deleteRecursively();
}

} // namespace vexa
