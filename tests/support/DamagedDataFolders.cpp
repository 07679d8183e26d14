/*
 * Builds one valid SQLite database and then, per case, a data folder holding a copy of it spoilt
 * in one particular way. The base is filled through SQL, folded into a single file and listed row
 * by row, so it has to exist before a case can be made from it. A case takes its class from its
 * index and its choices from a random stream seeded by seed and index; it then edits bytes in
 * memory, or copies files from under an open connection, or puts links, pipes and folders where
 * files belong. The base itself is read and copied but not written by the cases. What was done is
 * gathered as text in one stream, which ends up as the case's description.
 */
#include "support/DamagedDataFolders.h"

#include "database/LocalDataService.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <vector>

namespace vexa::damage
{

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // The result of the read is not looked at: a file that does not exist comes back as an empty
    // vector, which the log and journal code relies on.
    Bytes load (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return Bytes ((const juce::uint8*) block.getData(), (const juce::uint8*) block.getData() + block.getSize());
    }

    // Replaces the whole file. With no bytes JUCE deletes the file instead, so a log that was
    // missing at load stays missing after save.
    void save (const juce::File& file, const Bytes& bytes)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithData (bytes.data(), bytes.size());
    }

    // SQLite keeps the numbers of its database and journal headers big-endian. A read that would
    // pass the end gives 0, which callers take as "none" or "too short".
    juce::uint32 getBE (const Bytes& b, size_t at)
    {
        return at + 4 <= b.size() ? ((juce::uint32) b[at] << 24) | ((juce::uint32) b[at + 1] << 16) | ((juce::uint32) b[at + 2] << 8) | b[at + 3] : 0;
    }

    // Writes the high byte first and stops at the end of the vector, which it does not grow. 99999
    // is 0x0001869F, so it becomes 00 01 86 9F.
    void putBE (Bytes& b, size_t at, juce::uint32 v)
    {
        for (int i = 0; i < 4 && at + (size_t) i < b.size(); ++i)
            b[at + (size_t) i] = (juce::uint8) (v >> (8 * (3 - i)));
    }

    // The page size is the two-byte number at offset 16: 10 00 gives 4096. 65536 does not fit in
    // two bytes, so the format stores it as 1. A file too short to hold the field counts as having
    // 4096-byte pages.
    int pageSizeOf (const Bytes& b)
    {
        const int size = b.size() > 17 ? (b[16] << 8) | b[17] : 4096;
        return size == 1 ? 65536 : size;
    }

    // The suffix goes after the full name, extension included, as SQLite names its companions:
    // vexa.db3 gives vexa.db3-wal. An empty suffix gives the database itself.
    juce::File sibling (const juce::File& db, const char* suffix)
    {
        return juce::File (db.getFullPathName() + suffix);
    }

    // Asks SQLite's dbstat table which pages belong to what, so the library must be built with it,
    // and the file must still be intact when this runs. The condition goes into the SQL as it
    // stands. Page numbers start at 1, and the list is empty if nothing matches.
    std::vector<int> pagesOf (const juce::File& db, const std::string& where)
    {
        std::vector<int> pages;
        SQLite::Database reader (db.getFullPathName().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement query (reader, "SELECT pageno FROM dbstat WHERE " + where + " ORDER BY pageno");

        while (query.executeStep())
            pages.push_back (query.getColumn (0).getInt());

        return pages;
    }

    // One page spoilt one of four ways: zeroed, noise, bits flipped, its b-tree header zeroed.
    void spoilPage (Bytes& b, int page, juce::Random& random, std::ostringstream& what)
    {
        // Pages are numbered from 1: with 4096-byte pages, page 3 starts at 2 * 4096 = 8192.
        const auto size = (size_t) pageSizeOf (b);
        const auto start = (size_t) (page - 1) * size;
        // Page 1 begins with the file's header: the b-tree header follows it.
        const size_t first = page == 1 ? 100 : 0;

        // A page that does not lie wholly inside the file is left alone, and nothing is added to
        // the description.
        if (start + size > b.size())
            return;

        switch (random.nextInt (4))
        {
            case 0:
                std::fill (b.begin() + (long) (start + first), b.begin() + (long) (start + size), 0);
                what << " page " << page << " zeroed";
                break;
            case 1:
                for (auto i = start + first; i < start + size; ++i)
                    b[i] = (juce::uint8) random.nextInt (256);
                what << " page " << page << " noise";
                break;
            case 2:
            {
                // Between 1 and 32 flips, at places drawn with repeats, so a bit hit twice turns
                // back. On page 1 the draw is over size - 100 bytes, which keeps the file header
                // out of reach.
                const auto flips = 1 + random.nextInt (32);

                for (int i = 0; i < flips; ++i)
                    b[start + first + (size_t) random.nextInt ((int) (size - first))] ^= (juce::uint8) (1 << random.nextInt (8));

                what << " page " << page << " " << flips << " bits flipped";
                break;
            }
            default:
                // Twelve bytes is the b-tree header of an interior page. A leaf's header has
                // eight, so there the first two cell pointers go as well.
                std::fill (b.begin() + (long) (start + first), b.begin() + (long) (start + first + 12), 0);
                what << " page " << page << " b-tree header zeroed";
                break;
        }
    }

    // One of the pages zeroed: damage the quick check always finds.
    void zeroOneOf (const juce::File& db, const std::vector<int>& pages, juce::Random& random, std::ostringstream& what)
    {
        auto bytes = load (db);
        const auto size = (size_t) pageSizeOf (bytes);
        // The list must not be empty, as the index is drawn from its size without a check.
        const auto page = pages[(size_t) random.nextInt ((int) pages.size())];
        // Page n covers (n - 1) * size up to n * size. Unlike spoilPage this does not spare the
        // file header, so it is meant for pages other than page 1; the callers pass leaf pages of
        // ordinary tables.
        std::fill (bytes.begin() + (long) ((size_t) (page - 1) * size), bytes.begin() + (long) ((size_t) page * size), 0);
        what << " page " << page << " zeroed";
        save (db, bytes);
    }

    // Spoils one to three draws from the list, fewer if the list is shorter, and the same page can
    // be drawn twice. An empty list is allowed: the count is then 0 and the file is written back
    // as it was.
    void spoilOneOf (const juce::File& db, const std::vector<int>& pages, juce::Random& random, std::ostringstream& what)
    {
        auto bytes = load (db);
        const auto count = pages.empty() ? 0 : 1 + random.nextInt (std::min<int> (3, (int) pages.size()));

        for (int i = 0; i < count; ++i)
            spoilPage (bytes, pages[(size_t) random.nextInt ((int) pages.size())], random, what);

        save (db, bytes);
    }

    //==============================================================================
    // The write-ahead log's checksum: pairs of 32-bit words, in the byte
    // order its magic number names, summed on from the previous frame's.
    void walChecksum (const Bytes& b, size_t at, size_t length, bool bigEndian, juce::uint32& s1, juce::uint32& s2)
    {
        // Works on eight bytes at a time and leaves the running sums in s1 and s2, so calls can be
        // chained over separate stretches. The sums are meant to wrap at 32 bits. From 0 and 0,
        // the words 1, 2 give s1 = 1, s2 = 3; the words 3, 4 after them give s1 = 1 + 3 + 3 = 7,
        // s2 = 3 + 4 + 7 = 14.
        for (size_t i = at; i + 8 <= at + length; i += 8)
        {
            const auto word = [&] (size_t p)
            {
                return bigEndian ? getBE (b, p) : (juce::uint32) b[p] | ((juce::uint32) b[p + 1] << 8) | ((juce::uint32) b[p + 2] << 16) | ((juce::uint32) b[p + 3] << 24);
            };
            // The order matters: s1 takes in the old s2, then s2 takes in the new s1.
            s1 += word (i) + s2;
            s2 += word (i + 4) + s1;
        }
    }

    // Noise in some frames' pages, with every checksum from there on made right:
    // SQLite takes them for committed pages.
    void hostileLog (Bytes& wal, juce::Random& random, std::ostringstream& what)
    {
        // The log's own header is 32 bytes, so anything shorter holds no frame.
        if (wal.size() < 32)
            return;

        // The two magic numbers of a log differ in the last bit, which tells the byte order used
        // for summing. The header fields themselves are big-endian either way.
        const bool bigEndian = getBE (wal, 0) == 0x377f0683;
        const auto pageSize = (size_t) getBE (wal, 8);
        // A frame is a 24-byte header followed by one page. The division below drops a frame that
        // was only partly written.
        const auto frameSize = 24 + pageSize;
        const auto frames = (wal.size() - 32) / frameSize;

        if (frames == 0)
            return;

        for (int k = 0, n = 1 + random.nextInt (3); k < n; ++k)
        {
            const auto frame = (size_t) random.nextInt ((int) frames);
            // Skips the log header, the frames before this one and the frame's own header. With
            // 4096-byte pages, frame 2 has its page at 32 + 2 * 4120 + 24 = 8296.
            const auto data = 32 + frame * frameSize + 24;

            // The coin is tossed once per frame. Half the time the first eight bytes stay, which
            // is where a leaf page has its b-tree header, so the noise then sits beneath a header
            // that still reads well.
            for (size_t i = random.nextBool() ? 0 : 8; i < pageSize; ++i)
                wal[data + i] = (juce::uint8) random.nextInt (256);

            what << " frame " << frame << " noise";
        }

        // The sums start with the first 24 bytes of the log header. Its stored checksum, in the
        // eight bytes after them, needs no rewriting because those 24 bytes were not touched.
        juce::uint32 s1 = 0, s2 = 0;
        walChecksum (wal, 0, 24, bigEndian, s1, s2);

        for (size_t frame = 0; frame < frames; ++frame)
        {
            const auto at = 32 + frame * frameSize;
            // A frame's sum covers the first eight bytes of its header and then its page, but not
            // the salts in between. As the sums run on from frame to frame, one changed page
            // alters the checksums of the frames after it too, so the loop goes through the whole
            // log.
            walChecksum (wal, at, 8, bigEndian, s1, s2);
            walChecksum (wal, at + 24, pageSize, bigEndian, s1, s2);
            // Stored big-endian, whichever order the words were summed in.
            putBE (wal, at + 16, s1);
            putBE (wal, at + 20, s2);
        }
    }

    // Noise in some records' pages of a rollback journal, each record's
    // checksum made right: the rollback writes them into the database.
    void hostileJournal (Bytes& journal, juce::Random& random, std::ostringstream& what)
    {
        // A journal header's fields take 28 bytes; the ones read below lie within them.
        if (journal.size() < 28)
            return;

        const auto nonce = getBE (journal, 12);
        // The header is padded out to a full sector, so the first record starts at this offset and
        // not right after the fields.
        const auto sector = (size_t) getBE (journal, 20);
        const auto pageSize = (size_t) getBE (journal, 24);
        // A record is a four-byte page number, the page, and a four-byte checksum.
        const auto recordSize = pageSize + 8;

        // Turns away a journal whose header is blank or that has no room for one full record. Past
        // this point there is at least one record to draw.
        if (sector == 0 || pageSize < 512 || journal.size() < sector + recordSize)
            return;

        // Records of the first segment only: a later one starts at a header of its own.
        auto records = (journal.size() - sector) / recordSize;

        // The header's own count wins when it is lower: room for 12 records with 5 counted gives
        // 5. A count of 0 leaves the number worked out from the file's size.
        if (const auto counted = (size_t) getBE (journal, 8); counted > 0 && counted < records)
            records = counted;

        for (int k = 0, n = 1 + random.nextInt (4); k < n; ++k)
        {
            const auto record = (size_t) random.nextInt ((int) records);
            const auto data = sector + record * recordSize + 4;

            for (size_t i = 0; i < pageSize; ++i)
                journal[data + i] = (juce::uint8) random.nextInt (256);

            juce::uint32 sum = nonce;

            // The journal's checksum is the nonce plus one byte in every 200, counted back from
            // the end of the page. For a 1024-byte page those are bytes 824, 624, 424, 224 and 24.
            // The index is signed so that it can pass below zero and end the loop.
            for (auto i = (int) pageSize - 200; i > 0; i -= 200)
                sum += journal[data + (size_t) i];

            putBE (journal, data + pageSize, sum);
            what << " record " << record << " (page " << getBE (journal, data - 4) << ") noise";
        }
    }

    // The files a crash leaves: writes made on a copy of the base, the copy
    // taken while the connection still has them in its log or journal.
    void crashWhileWriting (const juce::File& base, const juce::File& db, bool rollbackJournal, juce::Random& random)
    {
        // The writes go to a copy beside the target, which leaves the base as it was for later
        // cases.
        const auto work = db.getSiblingFile ("crashing.db3");
        base.copyFileTo (work);
        {
            // The copies must be taken inside this block: closing the last connection folds the
            // log into the database and removes it, and ending the transaction removes the
            // journal.
            SQLite::Database writer (work.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);

            if (rollbackJournal)
            {
                // The journal mode cannot be switched inside a transaction, so it comes before
                // BEGIN.
                writer.exec ("PRAGMA journal_mode = DELETE");
                // With so small a cache SQLite has to write changed pages into the database before
                // the commit, and it puts their old contents in the journal first. The copy then
                // has a half-changed database that needs its journal.
                writer.exec ("PRAGMA cache_size = 8");
                writer.exec ("BEGIN");
            }
            else
            {
                // Stops SQLite from moving the log into the database by itself. There is no BEGIN
                // here, so the statements below commit one by one and sit in the log as finished
                // transactions. The journal mode is the one the base file carries.
                writer.exec ("PRAGMA wal_autocheckpoint = 0");
            }

            // From 1 to 50, so the divisor below runs from 4 to 53: a shift of 1 takes the ids
            // divisible by 4. Some of those are favourites in the base already, hence the OR
            // IGNORE.
            const auto shift = 1 + random.nextInt (50);
            writer.exec ("INSERT OR IGNORE INTO favourites SELECT id FROM files WHERE id % " + std::to_string (shift + 3) + " = 0");
            writer.exec ("UPDATE files SET selected_time = " + std::to_string (shift) + " WHERE id % 2 = 0");
            // A value of 6000 characters does not fit in a 4096-byte page, so with that page size
            // the write makes overflow pages too.
            writer.exec ("INSERT INTO saved_searches (name, location_state_xml, search_state_xml) VALUES ('after', 'x', '"
                         + std::string (6000, 'y') + "')");

            // Copied with the writes in flight.
            for (const auto* suffix : { "", "-wal", "-shm", "-journal" })
                if (sibling (work, suffix).existsAsFile())
                    sibling (work, suffix).copyFileTo (sibling (db, suffix));

            if (rollbackJournal)
                writer.exec ("ROLLBACK");
        }

        for (const auto* suffix : { "", "-wal", "-shm", "-journal" })
            sibling (work, suffix).deleteFile();
    }

    // The target need not exist, as symlink does not look at it. A name already taken is left as
    // it is.
    void makeLink (const juce::File& link, const juce::File& target)
    {
        link.getParentDirectory().createDirectory();
        ::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8());
    }

    // A plain open of such a pipe for reading waits until something opens it for writing.
    void makePipe (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
    }

    void userFile (const juce::File& file, juce::Random& random, int bytes)
    {
        Bytes content ((size_t) bytes);

        for (auto& byte : content)
            byte = (juce::uint8) random.nextInt (256);

        save (file, content);
    }

    // The database damaged by one of the page classes (the ones before the log classes).
    void damagedDatabase (int folderClass, const BaseDatabase& base, const juce::File& db, juce::Random& random, std::ostringstream& what)
    {
        // Works on a fresh copy, and the page lists below are taken from it before any byte
        // changes.
        base.file.copyFileTo (db);

        switch (folderClass)
        {
            case headerPage:
            {
                auto bytes = load (db);

                for (int i = 0, n = 1 + random.nextInt (3); i < n; ++i)
                {
                    // Offsets 16 to 99. The first 16 bytes hold the text by which SQLite knows its
                    // files, and they stay.
                    const auto at = (size_t) (16 + random.nextInt (84));
                    bytes[at] = (juce::uint8) random.nextInt (256);
                    what << " header byte " << at << " = " << (int) bytes[at];
                }

                save (db, bytes);
                break;
            }
            case schemaPage:
                // Page 1 is the root of the schema table; spoilPage keeps the 100-byte file header
                // in front of it.
                spoilOneOf (db, { 1 }, random, what);
                break;
            case tableInteriorPage:
                // A table small enough to fit in one page has no interior page and adds nothing to
                // this list.
                spoilOneOf (db, pagesOf (db, "pagetype = 'internal' AND name IN ('files', 'file_tags', 'sample_meta', 'folders')"), random, what);
                break;
            case tableLeafPage:
                spoilOneOf (db, pagesOf (db, "pagetype = 'leaf' AND name IN ('files', 'file_tags', 'sample_meta', 'favourites', 'tags', 'saved_searches', 'folders')"), random, what);
                break;
            case indexPage:
                // Takes interior and leaf pages alike, since the choice is by the name of the
                // index and not by page type.
                spoilOneOf (db, pagesOf (db, "name IN (SELECT name FROM sqlite_master WHERE type = 'index')"), random, what);
                break;
            case freelistPage:
            {
                auto bytes = load (db);
                // Offset 32 of the file header holds the first trunk page of the free list, or 0
                // if there is none.
                const auto trunk = (int) getBE (bytes, 32);

                if (trunk > 0 && random.nextBool())
                {
                    // A trunk page whose counts and pointers run wild.
                    const auto at = (size_t) (trunk - 1) * (size_t) pageSizeOf (bytes);
                    // A trunk page starts with the number of the next trunk, followed by the count
                    // of its entries. The first is drawn below 2^20 and the second below 2^30.
                    putBE (bytes, at, random.nextInt (1 << 20));
                    putBE (bytes, at + 4, (juce::uint32) random.nextInt (1 << 30));
                    what << " free-list trunk " << trunk << " pointers wild";
                    save (db, bytes);
                }
                else if (trunk > 0)
                {
                    spoilOneOf (db, { trunk }, random, what);
                }
                else
                {
                    // With no free list to damage, the header's count of free pages, at offset 36,
                    // is made to claim some.
                    putBE (bytes, 36, 99999);
                    what << " free-list count wrong";
                    save (db, bytes);
                }
                break;
            }
            case overflowPage:
                spoilOneOf (db, pagesOf (db, "pagetype = 'overflow'"), random, what);
                break;
            case truncated:
            {
                auto bytes = load (db);
                const auto pageSize = pageSizeOf (bytes);
                // Shorter than the file by at least a byte. Half the time it is rounded down to
                // whole pages: 10000 with 4096-byte pages becomes 8192.
                auto size = (size_t) random.nextInt ((int) bytes.size());

                if (random.nextBool())
                    size -= size % (size_t) pageSize;

                // At least the file header is kept, so a draw that rounds down to 0 still leaves
                // 100 bytes.
                bytes.resize (std::max<size_t> (size, 100));
                what << " cut to " << bytes.size() << " bytes";
                save (db, bytes);
                break;
            }
            default: // garbage appended
            {
                auto bytes = load (db);
                // Up to three pages' worth, in single bytes, so the file usually no longer ends on
                // a page boundary. About half the added bytes are plain zeros.
                const auto more = 1 + random.nextInt (3 * pageSizeOf (bytes));

                for (int i = 0; i < more; ++i)
                    bytes.push_back (random.nextBool() ? (juce::uint8) random.nextInt (256) : 0);

                what << " " << more << " bytes of garbage appended";
                save (db, bytes);
                break;
            }
        }
    }
} // namespace

const char* folderClassName (int folderClass)
{
    // Looked up by position, so the order here must be that of the enum, and a new class needs its
    // name at the same place.
    static const char* names[] { "header page",       "schema page",         "table interior page", "table leaf page",
                                 "index page",        "free-list page",      "overflow page",       "cut short",
                                 "garbage appended",  "log left by a crash", "log damaged",         "log hostile",
                                 "log index garbage", "journal left by a crash", "journal damaged", "journal hostile",
                                 "older schema damaged", "not a regular file", "folders of the user's linked in",
                                 "link at the set-aside name", "moved by the marker file", "own small files damaged" };
    // A number outside the classes gives "?" and does not reach the array.
    return folderClass >= 0 && folderClass < numFolderClasses ? names[folderClass] : "?";
}

BaseDatabase makeBaseDatabase (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    {
        // The service lays down the schema. It goes out of scope before the file is opened
        // directly, so the two do not hold it at once.
        LocalDataService service;
        service.open (file, true);
    }

    {
        SQLite::Database db (file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);
        // One transaction for the whole filling, which spares a commit per statement.
        db.exec ("BEGIN");
        db.exec ("INSERT INTO filesources VALUES (1, 'Samples', '/home/user/Samples', 1, 3000, 3000, 0, 0, 0), "
                 "(2, 'Loops', '/home/user/Loops', 1, 0, 0, 0, 1, 0)");
        db.exec ("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 60) "
                 "INSERT INTO folders (id, path, source_id, last_modified, parent_id, child_count) "
                 "SELECT x, '/home/user/Samples/Kit ' || x, 1, '2026-01-01', 0, 50 FROM n");
        // The files spread evenly over the 60 folders, 3000 / 60 = 50 in each, matching the
        // child_count given above. Path and folder_id come from the same sum: file 125 gives 125 %
        // 60 + 1 = 6, so it is in "Kit 6" and folder 6.
        db.exec ("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
                 "INSERT INTO files (id, hash, path, status, timestamp, source_id, name, length, loop, folder_id, filesize, date_added) "
                 "SELECT x, 'h' || x, 'Kit ' || (x % 60 + 1), 1, 0, 1, 'Kick_' || x || '_punchy_dry.wav', 100 + x, x % 3 = 0, x % 60 + 1, 1000 + x, x FROM n");
        // Copied from files, so it must come after them; the same holds for the three inserts that
        // follow.
        db.exec ("INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, length, loop, tag_hash, folder_id) "
                 "SELECT id, 0, path, name, source_id, length, loop, 0, folder_id FROM files");
        db.exec ("INSERT INTO sample_meta (id, tempo, key, length, loop) SELECT id, 120, id % 37, length, loop FROM files");
        db.exec ("INSERT INTO favourites SELECT id FROM files WHERE id % 17 = 0");
        db.exec ("INSERT INTO file_info SELECT id, 'startPoint', '0.25' FROM files WHERE id % 29 = 0");
        db.exec ("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 40) "
                 "INSERT INTO tags (id, name, parent_id, use_count, deleted, tag_hash, type) "
                 "SELECT 10000 + x, 'My tag ' || x, 0, 0, 0, 900000 + x, 1 FROM n");
        // The tags added above have ids 10001 to 10040, so this leaves out tags with ids below
        // 10000.
        db.exec ("INSERT INTO tag_names SELECT id, name, 0, tag_hash FROM tags WHERE id >= 10000");
        db.exec ("INSERT INTO user_products VALUES ('user-1', 11), ('user-1', 12), ('user-2', 13)");
        db.exec ("INSERT INTO appmeta VALUES ('ask_key_scan', '0'), ('downloaded_products', '11,12')");
        // Saved searches larger than a page: overflow pages.
        db.exec ("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 24) "
                 "INSERT INTO saved_searches (name, location_state_xml, search_state_xml) "
                 "SELECT 'Search ' || x, '<LOCATION x=\"' || x || '\"/>', '<SEARCH>' || replace(hex(zeroblob(3000 + x * 300)), '00', 'ab') || '</SEARCH>' FROM n");
        // Pages on the free list.
        db.exec ("CREATE TABLE scratch_pages (x BLOB)");
        // 200 rows of 3000 bytes. In 4096-byte pages two of them do not fit together, so the table
        // takes about a page per row, and the drop hands those pages to the free list.
        db.exec ("INSERT INTO scratch_pages SELECT zeroblob(3000) FROM files LIMIT 200");
        db.exec ("COMMIT");
        db.exec ("DROP TABLE scratch_pages");
        // Moves what is still in the log into the main file. The cases copy that one file, so it
        // has to be complete by itself.
        db.exec ("PRAGMA wal_checkpoint(TRUNCATE)");
    }

    sibling (file, "-wal").deleteFile();
    sibling (file, "-shm").deleteFile();

    BaseDatabase base { file, {} };
    SQLite::Database db (file.getFullPathName().toStdString(), SQLite::OPEN_READONLY);
    std::vector<std::string> tables;
    {
        // Leaves out virtual tables and SQLite's own, and keeps the ordinary tables behind the
        // virtual ones.
        SQLite::Statement list (db, "SELECT name FROM sqlite_master WHERE type = 'table' AND sql NOT LIKE 'CREATE VIRTUAL%' AND name NOT LIKE 'sqlite%'");

        while (list.executeStep())
            tables.push_back (list.getColumn (0).getString());
    }

    for (const auto& table : tables)
    {
        try
        {
            SQLite::Statement rows (db, "SELECT rowid FROM \"" + table + "\"");

            // The entry is made with the first row, so a table without rows has no entry in the
            // map.
            while (rows.executeStep())
                base.rowids[table].insert (rows.getColumn (0).getInt64());
        }
        catch (const std::exception&)
        {
            // A table without rowids (an index's shadow): counted by its scan alone.
        }
    }

    return base;
}

FolderCase makeFolderCase (juce::int64 seed, int index, const BaseDatabase& base, const juce::File& home, const juce::File& userFolder)
{
    FolderCase c;
    c.index = index;
    // The classes take turns: numFolderClasses indexes in a row go through them once.
    c.folderClass = index % numFolderClasses;
    // The same seed and index give the same choices again. Seed 1 with index 2 starts from 1000003
    // + 15838 + 11 = 1015852.
    juce::Random random (seed * 1000003 + index * 7919 + 11);
    std::ostringstream what;
    what << folderClassName (c.folderClass) << ":";

    const auto dataFolder = home.getChildFile (".config/Vexa");
    dataFolder.createDirectory();
    userFolder.createDirectory();
    c.databaseFile = dataFolder.getChildFile ("vexa.db3");
    // A reference and not a copy: it follows when the marker case gives databaseFile another
    // place.
    const auto& db = c.databaseFile;

    switch (c.folderClass)
    {
        case headerPage: case schemaPage: case tableInteriorPage: case tableLeafPage: case indexPage:
        case freelistPage: case overflowPage: case truncated: case garbageAppended:
            damagedDatabase (c.folderClass, base, db, random, what);
            break;

        case logLeftByCrash: case logDamaged: case logHostile: case logIndexGarbage:
        {
            crashWhileWriting (base.file, db, false, random);
            auto wal = load (sibling (db, "-wal"));
            what << " log of " << wal.size() << " bytes";

            if (c.folderClass == logDamaged)
            {
                for (int i = 0, n = 1 + random.nextInt (16); i < n && wal.size() > 32; ++i)
                {
                    const auto at = (size_t) random.nextInt ((int) wal.size());
                    // Flipping one bit is sure to change the byte, and no checksum is put right
                    // afterwards, unlike in hostileLog.
                    wal[at] ^= (juce::uint8) (1 << random.nextInt (8));
                    what << " " << at;
                }
            }
            else if (c.folderClass == logHostile)
            {
                hostileLog (wal, random, what);
            }
            else if (c.folderClass == logIndexGarbage)
            {
                // 32768 bytes is the size of one block of SQLite's log index.
                userFile (sibling (db, "-shm"), random, 32768);
                what << ", its index noise";
            }

            save (sibling (db, "-wal"), wal);

            // In a third of the cases the index is taken away, so that it has to be built again
            // from the log. The class whose damage is the index itself is left out, or it would
            // lose it.
            if (random.nextInt (3) == 0 && c.folderClass != logIndexGarbage)
            {
                sibling (db, "-shm").deleteFile();
                what << ", no index";
            }
            break;
        }

        case journalLeftByCrash: case journalDamaged: case journalHostile:
        {
            crashWhileWriting (base.file, db, true, random);
            auto journal = load (sibling (db, "-journal"));
            what << " journal of " << journal.size() << " bytes";

            if (c.folderClass == journalDamaged)
            {
                // The bytes are overwritten and the checksums left as they were, so a record hit
                // this way may no longer match its own.
                for (int i = 0, n = 1 + random.nextInt (16); i < n && ! journal.empty(); ++i)
                {
                    const auto at = (size_t) random.nextInt ((int) journal.size());
                    journal[at] = (juce::uint8) random.nextInt (256);
                    what << " " << at;
                }
            }
            else if (c.folderClass == journalHostile)
            {
                hostileJournal (journal, random, what);
            }

            // Written back in the plain crash class too, unchanged there.
            save (sibling (db, "-journal"), journal);
            break;
        }

        case olderSchemaDamaged:
        {
            base.file.copyFileTo (db);
            {
                SQLite::Database older (db.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);
                // As a file of an earlier version: the tag type came later and may not be empty.
                older.exec ("ALTER TABLE tags DROP COLUMN type");
                older.exec ("UPDATE appmeta SET value = '25' WHERE name = 'dbversion'");
                // The schema change may still be in the log. It must be in the main file before
                // the companions are deleted and before pages are looked up and zeroed.
                older.exec ("PRAGMA wal_checkpoint(TRUNCATE)");
            }
            sibling (db, "-wal").deleteFile();
            sibling (db, "-shm").deleteFile();
            zeroOneOf (db, pagesOf (db, "pagetype = 'leaf' AND name IN ('files', 'file_tags', 'sample_meta')"), random, what);
            c.mustSetAside = true;
            break;
        }

        case notARegularFile:
        {
            const char* suffixes[] { "", "-wal", "-shm", "-journal" };
            // 0 to 3 pick the database or one of its companions from the list; 4 stands for the
            // data folder.
            const auto target = random.nextInt (5);
            c.mustRefuse = true;

            if (target == 4)
            {
                // The data folder itself a file: no folder of the product's.
                dataFolder.deleteRecursively();
                // The folder was made at the top of the function and has to go first, as a file
                // cannot take its name while it is there.
                userFile (dataFolder, random, 100 + random.nextInt (1000));
                what << " the data folder a file";
                break;
            }

            const auto file = sibling (db, suffixes[target]);

            // For a companion the database itself is sound, so the odd file is the one thing
            // wrong. For the database its name must stay free for what is put there below.
            if (target != 0)
                base.file.copyFileTo (db);

            switch (random.nextInt (4))
            {
                case 0:
                    file.createDirectory();
                    // With a file inside, the folder cannot be removed by a call that takes empty
                    // folders only.
                    file.getChildFile ("my notes.txt").replaceWithText ("mine");
                    what << " " << file.getFileName() << " a folder";
                    break;
                case 1:
                    makePipe (file);
                    what << " " << file.getFileName() << " a pipe";
                    break;
                case 2:
                {
                    const auto targetFile = userFolder.getChildFile ("linked " + juce::String (target) + ".bin");

                    // A link in place of the database leads to a sound copy of it, a link in place
                    // of a companion to noise.
                    if (target == 0)
                        base.file.copyFileTo (targetFile);
                    else
                        userFile (targetFile, random, 4096);

                    makeLink (file, targetFile);
                    what << " " << file.getFileName() << " a link to a file of the user's";
                    break;
                }
                default:
                    // The target is not created, so a program that writes through the link would
                    // make a new file in the user's folder.
                    makeLink (file, userFolder.getChildFile ("nothing here yet"));
                    what << " " << file.getFileName() << " a link to nothing";
                    break;
            }
            break;
        }

        case linkedUserFolder:
        {
            base.file.copyFileTo (db);
            const auto name = random.nextBool() ? "downloads" : "previews";
            // The folder lies outside the data folder and has small files of noise. The truncate
            // call then stretches loop.ogg to 60 << 20 = 62914560 bytes without writing that much
            // data.
            const auto theirs = userFolder.getChildFile ("my " + juce::String (name));

            for (const auto* file : { "take 1.wav", "take 2.part", "loop.ogg", "notes.txt" })
                userFile (theirs.getChildFile (file), random, 2000);

            // Over the previews' budget on paper.
            ::truncate (theirs.getChildFile ("loop.ogg").getFullPathName().toRawUTF8(), 60ll << 20);
            makeLink (dataFolder.getChildFile (name), theirs);
            what << " " << name << " a link to a folder of the user's";
            break;
        }

        case linkAtSetAsideName:
        {
            base.file.copyFileTo (db);
            zeroOneOf (db, pagesOf (db, "pagetype = 'leaf' AND name = 'files'"), random, what);
            c.mustSetAside = true;
            // Links to nothing at the dated names the next ten minutes would give.
            const auto now = juce::Time::getCurrentTime();

            for (int s = 0; s < 600; ++s)
            {
                const auto when = now + juce::RelativeTime::seconds (s);
                // The names go down to the second, so 600 steps of one second cover the ten
                // minutes, with one link for the database and one for its log.
                const auto name = "vexa damaged " + when.formatted ("%Y-%m-%d %H-%M-%S");
                makeLink (dataFolder.getChildFile (name + ".db3"), userFolder.getChildFile (name));
                makeLink (dataFolder.getChildFile (name + ".db3-wal"), userFolder.getChildFile (name + " log"));
            }

            what << ", links to nothing at every set-aside name of the next 10 minutes";
            break;
        }

        case movedByMarker:
        {
            const auto elsewhere = userFolder.getChildFile ("database elsewhere");
            elsewhere.createDirectory();
            // Creating the file also creates the config folder above it.
            dataFolder.getChildFile ("config/userDbLocation").create();
            dataFolder.getChildFile ("config/userDbLocation").replaceWithText (elsewhere.getFullPathName());
            c.databaseFile = elsewhere.getChildFile ("vexa.db3");
            // Draws from 0 up to and including garbageAppended, which needs the page classes to
            // stand first in the enum. The damage goes to the new place, and the data folder gets
            // no database of its own.
            damagedDatabase (random.nextInt (garbageAppended + 1), base, c.databaseFile, random, what);
            what << " (in the folder the marker names)";
            break;
        }

        default: // own small files damaged
        {
            // The database is sound here, so the damage is confined to the small files.
            base.file.copyFileTo (db);
            const juce::String valid[] { "<?xml version=\"1.0\"?>\n<SETTINGS autoPlay=\"0\" syncBPM=\"97.0\" username=\"me\"/>\n",
                                         "{\"Drums\": {\"names\": [\"Drum\", \"Drums\"], \"excludes\": [\"drumroll\"], \"children\": {}}}",
                                         "<?xml version=\"1.0\"?>\n<KEYMAPPINGS basedOnDefaults=\"1\"><MAPPING commandId=\"1\" key=\"space\"/></KEYMAPPINGS>\n" };
            // Paired by position with the texts above.
            const char* names[] { "settings.xml", "tagTree.json", "keymap.xml" };

            for (int i = 0; i < 3; ++i)
            {
                // A third of the time a file is left out, so a case can have from none to three of
                // them.
                if (random.nextInt (3) == 0)
                    continue;

                const auto file = dataFolder.getChildFile (names[i]);
                auto text = valid[i];

                // Cutting keeps 0 to length - 1 characters, and nesting opens 10 to 109 levels
                // without closing them, with a bracket for the JSON file and a tag for the XML
                // ones. The noise case has written its file already, so it uses continue to pass
                // over the write below, where break would leave just the switch.
                switch (random.nextInt (4))
                {
                    case 0: text = text.substring (0, random.nextInt (text.length())); what << " " << names[i] << " cut"; break;
                    case 1: userFile (file, random, 1 + random.nextInt (5000)); what << " " << names[i] << " noise"; continue;
                    case 2: text = juce::String::repeatedString (i == 1 ? "[" : "<a>", 10 + random.nextInt (100)); what << " " << names[i] << " nested"; break;
                    default: text = {}; what << " " << names[i] << " empty"; break;
                }

                file.replaceWithText (text);
            }
            break;
        }
    }

    c.description = what.str();
    return c;
}

} // namespace vexa::damage
