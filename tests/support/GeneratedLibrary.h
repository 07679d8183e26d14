/*
 * Builds a library in memory by arithmetic on each file's index, writes it to a database, and
 * works out in plain C++ what a search over it should return. The constructor fills the sources,
 * folders and files, the removal and flag methods change those lists, and writeTo() stores them.
 * expectedIds() reads the same lists: it filters with rowsMatch(), merges duplicates if asked and
 * orders with before(). Changes to the lists have to come before writeTo(), or the database and
 * the prediction no longer agree.
 */
#pragma once

#include "state/TagNode.h"
#include "state/SearchQuery.h"

#include <juce_core/juce_core.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace vexa::test
{

// A library of generated sample rows written straight into a database that has
// the current schema, together with what a search over it should return. The
// values repeat on purpose (names, tempi, sizes, hashes), so orderings have
// ties and duplicate content exists. Deterministic for a given size.
struct GeneratedLibrary
{
    struct File
    {
        int id = 0;
        int sourceId = 0;
        int folderId = 0;
        juce::String folder;    // relative to the source root, "." for the root
        juce::String name;
        // Empty is stored as NULL, while -1 and -2 are stored as numbers; sorting by length puts
        // the two kinds in different groups.
        std::optional<double> length;
        bool loop = false;
        std::vector<int> tags;  // real tags; empty means the Untagged row
        bool hasMeta = true;
        // Generated keys run from 0 to 36, and sorting treats 0 as no key.
        int key = 0;
        double tempo = 0.0;
        juce::String hash;
        int status = 1;
        std::optional<juce::int64> selectedTime;
        bool favourite = false;
        std::optional<juce::int64> fileSize;
        std::optional<juce::int64> dateAdded;
    };

    struct Source
    {
        int id;
        juce::String name;
        juce::String path;
        int status;
        int rootFolderId;
    };

    static constexpr int notDownloaded = 5;
    static constexpr int downloaded = 6;
    static constexpr int localFile = 1;
    static constexpr int packSourceId = 3;
    // Real tag ids run from 2 to 9 (2 + 8 - 1); 0 is kept for the row of a file without tags.
    static constexpr int firstTagId = 2;
    static constexpr int numTags = 8;

    std::vector<Source> sources;
    std::map<int, juce::String> folderPaths;   // folder id -> absolute path
    std::map<int, int> folderParents;          // folder id -> parent folder id
    std::vector<File> files;

    explicit GeneratedLibrary (const juce::File& root, int numFiles)
    {
        const auto drums = root.getChildFile ("Drums").getFullPathName();
        const auto synths = root.getChildFile ("Synths").getFullPathName();
        const auto pack = root.getChildFile ("Downloads").getChildFile ("Pack").getFullPathName();

        // relativeFolder() looks in both sources and folderPaths, so they are filled before the
        // first file is made.
        sources = { { 1, "Drums", drums, 1, 1 }, { 2, "Synths", synths, 1, 5 }, { packSourceId, "Pack", pack, 0x181, 7 } };

        // Room for every file at once: a block outgrown and freed would raise
        // the heap's thresholds, which a test may be watching.
        files.reserve ((size_t) numFiles);

        const auto sep = juce::File::getSeparatorString();
        folderPaths = { { 1, drums }, { 2, drums + sep + "Kicks" }, { 3, drums + sep + "Kicks" + sep + "Deep" },
                        { 4, drums + sep + "Snares" }, { 5, synths }, { 6, synths + sep + "Pads" }, { 7, pack } };
        folderParents = { { 2, 1 }, { 3, 2 }, { 4, 1 }, { 6, 5 } };

        static const char* words[] = { "Kick", "snare", "Hat", "Pad", "kick", "Bass_Line", "Perc 50%", "Grüße", "Drum" };
        static const char* extensions[] = { ".wav", ".aif", ".flac" };

        for (int i = 0; i < numFiles; ++i)
        {
            File f;
            f.id = i + 1;

            const int bucket = i % 10;
            // Of each ten files, six go to source 1, three to source 2 and one to the pack.
            f.sourceId = bucket < 6 ? 1 : (bucket < 9 ? 2 : packSourceId);

            // Dividing by 10 first moves a whole block of ten on to the next folder: i = 23 is in
            // source 1 and gets folder 1 + 2 % 4 = 3, and i = 17 is in source 2 and gets 5 + 1 % 2
            // = 6.
            if (f.sourceId == 1)
                f.folderId = 1 + (i / 10) % 4;
            else if (f.sourceId == 2)
                f.folderId = 5 + (i / 10) % 2;
            else
                f.folderId = 7;

            f.folder = relativeFolder (f.folderId, f.sourceId);
            // 7 and 9 share no factor, so each block of nine files uses all nine words with one
            // number. i = 10 takes words[7], number 1 and extension 1, which gives "Grüße 1.aif".
            // The same name comes back at i = 370, because word, number and extension all repeat
            // after 360 files.
            f.name = juce::String (juce::CharPointer_UTF8 (words[(i * 7) % 9])) + " " + juce::String ((i / 9) % 40)
                   + extensions[i % 3];

            // The first case that fits wins: i = 0 has no length although 19 divides it too. i =
            // 19 gets -1, i = 29 gets -2, and i = 4 gets 100 * (52 % 50) = 200.
            if (i % 23 == 0)
                f.length.reset();
            else
                f.length = (i % 19 == 0) ? -1.0 : (i % 29 == 0 ? -2.0 : 100.0 * ((i * 13) % 50));

            f.loop = i % 3 == 0;

            // The division drops the remainder, which makes the tag sets irregular. For i = 1 the
            // test holds at t = 0 (0 + 0) and t = 3 (6 / 5 + 3 = 4), so that file carries tags 2
            // and 5.
            for (int t = 0; t < numTags; ++t)
                if (((i * (t + 3)) / 5 + t) % 4 == 0)
                    f.tags.push_back (firstTagId + t);

            f.hasMeta = i % 17 != 0;
            f.key = (i * 5) % 37;
            f.tempo = 80.0 + 10.0 * ((i * 3) % 7);
            // Every fifth file has no hash. The other hashes first repeat 900 files on: i = 1 and
            // i = 901 both get 1007, so a test needs at least 902 files to see duplicates.
            f.hash = i % 5 == 0 ? juce::String() : juce::String (1000 + (i * 7) % 900);

            // For a pack file i % 20 is either 9 or 19, so the two states alternate: i = 9 is not
            // downloaded, i = 19 is.
            if (f.sourceId == packSourceId)
                f.status = i % 20 == 9 ? notDownloaded : downloaded;

            if (i % 31 == 0)
                f.selectedTime = 1700000000000 + (juce::int64) ((i * 37) % 100) * 1000;

            f.favourite = i % 11 == 0;

            // There are 60 different sizes, so i = 1 and i = 61 both get 11000. The 0 at i = 60 is
            // a real size, not a missing one.
            if (i % 41 != 0)
                f.fileSize = (juce::int64) (1000 * ((i * 11) % 60));

            if (i % 43 != 0)
                f.dateAdded = 1600000000000 + (juce::int64) ((i * 17) % 90);

            files.push_back (f);
        }
    }

    juce::String relativeFolder (int folderId, int sourceId) const
    {
        // The source must still be in the list, since the search result is used without a check.
        // Folder 3 of source 1 gives Kicks and Deep joined by the platform's separator.
        const auto rootPath = std::find_if (sources.begin(), sources.end(), [&] (auto& s) { return s.id == sourceId; })->path;
        const auto path = folderPaths.at (folderId);
        return path == rootPath ? juce::String (".") : juce::File (path).getRelativePathFrom (juce::File (rootPath));
    }

    juce::File absoluteFile (const File& f) const
    {
        return juce::File (folderPaths.at (f.folderId)).getChildFile (f.name);
    }

    // The generated files exist only in the database: flags the local
    // libraries as known to be missing (Keep Missing), so an instance started
    // on them neither asks about them nor analyses them, and still searches them.
    void keepLocalSourcesMissing()
    {
        // The OR keeps the bits already set: status 1 becomes 0x11.
        for (auto& source : sources)
            if (source.id != packSourceId)
                source.status |= 0x10;
    }

    // Drops the source's files; the source itself stays, holding nothing.
    void removeFilesOf (int sourceId)
    {
        files.erase (std::remove_if (files.begin(), files.end(), [&] (auto& f) { return f.sourceId == sourceId; }), files.end());
    }

    // Drops the source with its folders and files.
    void removeSource (int sourceId)
    {
        removeFilesOf (sourceId);
        sources.erase (std::remove_if (sources.begin(), sources.end(), [&] (auto& s) { return s.id == sourceId; }), sources.end());
        for (auto it = folderPaths.begin(); it != folderPaths.end();)
        {
            if (sourceOfFolder (it->first) == sourceId)
            {
                // The parent link goes first, because erasing from folderPaths invalidates the
                // iterator that holds the id. That erase hands back the next entry to continue
                // with.
                folderParents.erase (it->first);
                it = folderPaths.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }

    // Makes the libraries' folders on disk (their files stay unwritten).
    void createFolders() const
    {
        for (const auto& [id, path] : folderPaths)
            juce::File (path).createDirectory();
    }

    int fileCountOf (int sourceId) const
    {
        // Counted from the present list, so the file_count that writeTo() stores follows earlier
        // removals.
        return (int) std::count_if (files.begin(), files.end(), [&] (auto& f) { return f.sourceId == sourceId; });
    }

    // Every folder below the folder, at any depth.
    std::vector<int> descendantsOf (int folderId) const
    {
        std::vector<int> ids;
        // Children come in id order, each followed by its own descendants: folder 1 gives 2, 3, 4.
        // The folder itself is left out. The recursion ends because the parent links form no loop.
        for (const auto& [child, parent] : folderParents)
            if (parent == folderId)
            {
                ids.push_back (child);
                for (auto d : descendantsOf (child))
                    ids.push_back (d);
            }
        return ids;
    }

    void writeTo (SQLite::Database& db) const
    {
        // One transaction covers all tables: if a statement throws before the commit, the
        // destructor rolls back and none of the rows stay.
        SQLite::Transaction transaction (db);

        for (const auto& s : sources)
        {
            // No columns are named here, nor for folders, file_tags and favourites, so a column
            // added to or moved in one of those tables means changing its insert too.
            SQLite::Statement insert (db, "INSERT INTO filesources VALUES (?, ?, ?, ?, ?, 0, 0, 0, NULL)");
            insert.bind (1, s.id);
            insert.bind (2, s.name.toStdString());
            insert.bind (3, s.path.toStdString());
            insert.bind (4, s.status);
            insert.bind (5, fileCountOf (s.id));
            insert.exec();
        }

        for (const auto& [id, path] : folderPaths)
        {
            SQLite::Statement insert (db, "INSERT INTO folders VALUES (?, ?, ?, '', ?, 0)");
            insert.bind (1, id);
            insert.bind (2, path.toStdString());
            insert.bind (3, sourceOfFolder (id));
            // A root folder leaves this parameter unbound, which SQLite stores as NULL.
            if (folderParents.count (id) > 0)
                insert.bind (4, folderParents.at (id));
            insert.exec();
        }

        SQLite::Statement insertFile (db, "INSERT INTO files (id, hash, path, status, timestamp, source_id, name, length, loop, "
                                          "folder_id, selected_time, filesize, date_added, download_url, preview_url) "
                                          "VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        SQLite::Statement insertTag (db, "INSERT INTO file_tags VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        SQLite::Statement insertMeta (db, "INSERT INTO sample_meta (id, tempo, key, length, loop, gain, peak_level) "
                                          "VALUES (?, ?, ?, ?, ?, 0.5, 0.9)");
        SQLite::Statement insertFavourite (db, "INSERT INTO favourites VALUES (?)");

        for (const auto& f : files)
        {
            // SQLite refuses new bindings on a statement that has run until it is reset. A reset
            // keeps the old values, and optional columns are bound only when set, so without
            // clearBindings() the file at i = 23, which has no length, could take over the 3600 of
            // the one before it.
            insertFile.reset();
            insertFile.clearBindings();
            insertFile.bind (1, f.id);
            insertFile.bind (2, f.hash.toStdString());
            insertFile.bind (3, f.folder.toStdString());
            insertFile.bind (4, f.status);
            insertFile.bind (5, f.sourceId);
            insertFile.bind (6, f.name.toStdString());
            if (f.length) insertFile.bind (7, *f.length);
            insertFile.bind (8, f.loop ? 1 : 0);
            insertFile.bind (9, f.folderId);
            if (f.selectedTime) insertFile.bind (10, (int64_t) *f.selectedTime);
            if (f.fileSize) insertFile.bind (11, (int64_t) *f.fileSize);
            if (f.dateAdded) insertFile.bind (12, (int64_t) *f.dateAdded);
            if (f.sourceId == packSourceId)
            {
                insertFile.bind (13, ("https://store.example/s/" + juce::String (f.id)).toStdString());
                insertFile.bind (14, ("https://store.example/p/" + juce::String (f.id)).toStdString());
            }
            insertFile.exec();

            // One row for each tag, or a single row for tag 0; tagRowsOf() makes the same choice
            // for the prediction.
            const auto tagIds = f.tags.empty() ? std::vector<int> { 0 } : f.tags;

            for (auto tagId : tagIds)
            {
                insertTag.reset();
                insertTag.clearBindings();
                insertTag.bind (1, f.id);
                insertTag.bind (2, tagId);
                insertTag.bind (3, f.folder.toStdString());
                insertTag.bind (4, f.name.toStdString());
                insertTag.bind (5, f.sourceId);
                if (f.length) insertTag.bind (6, *f.length);
                insertTag.bind (7, f.loop ? 1 : 0);
                insertTag.bind (8, (int64_t) tagId);
                insertTag.bind (9, f.folderId);
                if (f.fileSize) insertTag.bind (10, (int64_t) *f.fileSize);
                if (f.dateAdded) insertTag.bind (11, (int64_t) *f.dateAdded);
                insertTag.exec();
            }

            if (f.hasMeta)
            {
                // All five values are bound every time, so nothing old can stay behind and the
                // bindings need no clearing.
                insertMeta.reset();
                insertMeta.bind (1, f.id);
                insertMeta.bind (2, f.tempo);
                insertMeta.bind (3, f.key);
                // An absent length becomes -1 in this table, where files and file_tags hold NULL.
                insertMeta.bind (4, f.length.value_or (-1.0));
                insertMeta.bind (5, f.loop ? 1 : 0);
                insertMeta.exec();
            }

            if (f.favourite)
            {
                insertFavourite.reset();
                insertFavourite.bind (1, f.id);
                insertFavourite.exec();
            }
        }

        transaction.commit();
    }

    //==============================================================================
    // What a search should return, worked out without SQL.

    // A typed word anywhere in the name, literally: ASCII letters match either
    // case, every other character ("%" and "_" too) only itself.
    static bool containsWord (const juce::String& name, const juce::String& word)
    {
        // "KICK" is found in "kick 0.aif", but "GRÜ" isn't found in "Grüße", because Ü and ü stay
        // different.
        auto fold = [] (juce::juce_wchar c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
        const auto n = name.length(), w = word.length();

        // A word longer than the name never enters the loop and isn't found. An empty word matches
        // at once, even in an empty name.
        for (int start = 0; start + w <= n; ++start)
        {
            int i = 0;
            while (i < w && fold (name[start + i]) == fold (word[i]))
                ++i;
            if (i == w)
                return true;
        }
        return false;
    }

    static std::set<int> idsOf (const SearchQuery::TagList& tags)
    {
        // A set, so a tag listed twice counts once when expectedIds() compares sizes.
        std::set<int> ids;
        for (auto& t : tags)
            ids.insert (t->getId());
        return ids;
    }

    static std::vector<int> tagRowsOf (const File& f) { return f.tags.empty() ? std::vector<int> { 0 } : f.tags; }

    // The file has at least one row that passes every condition but the grouping.
    bool rowsMatch (const File& f, const SearchQuery& q, const std::set<int>& selection) const
    {
        const bool selectionOk = ! q.multiSelectionOnly || selection.count (f.id) > 0;

        // Recent files skip every filter below; only the selection still applies.
        if (q.recentOnly)
            return f.selectedTime.has_value() && selectionOk;

        if (! q.tags.empty())
        {
            const auto wanted = idsOf (q.tags);
            const auto rows = tagRowsOf (f);
            if (std::none_of (rows.begin(), rows.end(), [&] (int t) { return wanted.count (t) > 0; }))
                return false;
        }

        // Folder ids are looked at only when a source is chosen as well. They are compared as
        // whole tokens: "2,5" lets files in folders 2 and 5 through.
        if (! q.sourceIds.empty())
        {
            if (std::find (q.sourceIds.begin(), q.sourceIds.end(), f.sourceId) == q.sourceIds.end())
                return false;

            if (q.folderIds.isNotEmpty()
                && ! juce::StringArray::fromTokens (q.folderIds, ",", "").contains (juce::String (f.folderId)))
                return false;
        }

        if (q.notLoggedIn && f.status == notDownloaded)
            return false;

        // notLoggedIn goes before notDownloadedOnly: with both set, files of status 5 are dropped
        // and the others stay. With notDownloadedOnly alone just status 5 passes, so local files
        // are dropped too.
        if (! q.notLoggedIn && q.notDownloadedOnly && f.status != notDownloaded)
            return false;

        // The text is also searched for as a whole, unless it equals one of the words, which the
        // loop has then tested already.
        bool textIsWord = false;
        for (auto& word : q.textTags)
        {
            if (! containsWord (f.name, word->getName()))
                return false;
            textIsWord = textIsWord || word->getName() == q.text;
        }

        if (q.text.isNotEmpty() && ! textIsWord && ! containsWord (f.name, q.text))
            return false;

        if (q.loopMode == SearchQuery::oneShotsOnly && f.loop) return false;
        if (q.loopMode == SearchQuery::loopsOnly && ! f.loop) return false;

        if (! q.keyTags.empty() && ! q.keyFilterSuspended)
        {
            std::set<int> keys;
            for (auto& k : q.keyTags)
                keys.insert (k->getKey());
            // A file without analysis fails any key filter, whatever key it was generated with,
            // because writeTo() doesn't store that key.
            if (! f.hasMeta || keys.count (f.key) == 0)
                return false;
        }

        if (q.favouritesOnly && ! f.favourite)
            return false;

        return selectionOk;
    }

    // The displayed order of the sort column, ties broken by the file id.
    static bool before (const File& a, const File& b, const SearchQuery& q)
    {
        const bool up = q.ascending;
        // Equal values give false in both directions, as std::sort requires of its comparison.
        auto directed = [up] (auto x, auto y) { return up ? x < y : y < x; };
        auto tieBreak = [&] { return directed (a.id, b.id); };

        if (q.recentOnly)
        {
            // The times are read without a check, because with recentOnly set rowsMatch() passes
            // only files that have one. The newest comes first, and the higher id on a tie,
            // whatever the sort direction.
            if (*a.selectedTime != *b.selectedTime)
                return *a.selectedTime > *b.selectedTime;
            return a.id > b.id;
        }

        switch (q.sortColumn)
        {
            case SearchQuery::sortByName:
            {
                // The folded UTF-8 bytes are compared, so letters outside ASCII come after all
                // ASCII ones: ascending, "Grüße" follows "Grz".
                const auto x = foldAscii (a.name), y = foldAscii (b.name);
                return x != y ? directed (x, y) : tieBreak();
            }
            case SearchQuery::sortByKey:
            {
                // Missing analysis first, then keys, then "no key"; keys in the direction.
                auto group = [] (const File& f) { return ! f.hasMeta ? 0 : (f.key != 0 ? 1 : 2); };
                // The order of the groups doesn't turn with the direction; only the keys and ids
                // inside a group do.
                if (group (a) != group (b)) return group (a) < group (b);
                if (group (a) == 1 && a.key != b.key) return directed (a.key, b.key);
                return tieBreak();
            }
            case SearchQuery::sortByTypeAndTempo:
            {
                // Loops come first in both directions. Within loops and within one-shots, files
                // without analysis lead when ascending and trail when descending.
                if (a.loop != b.loop) return a.loop;
                if (a.hasMeta != b.hasMeta) return up ? ! a.hasMeta : a.hasMeta;
                if (a.hasMeta && a.tempo != b.tempo) return directed (a.tempo, b.tempo);
                return tieBreak();
            }
            case SearchQuery::sortByLength:
            {
                // Lengths from 0 up come first, then negative ones, then missing ones, in both
                // directions. Ascending, -2 stands before -1. Group 2 has no value to read, so its
                // files go by id.
                auto group = [] (const File& f) { return ! f.length ? 2 : (*f.length < 0 ? 1 : 0); };
                if (group (a) != group (b)) return group (a) < group (b);
                if (group (a) != 2 && *a.length != *b.length) return directed (*a.length, *b.length);
                return tieBreak();
            }
            case SearchQuery::sortByFileSize:
            case SearchQuery::sortByDateAdded:
            {
                const auto& x = q.sortColumn == SearchQuery::sortByFileSize ? a.fileSize : a.dateAdded;
                const auto& y = q.sortColumn == SearchQuery::sortByFileSize ? b.fileSize : b.dateAdded;
                // Files with a value come before those without in both directions. Past this line
                // either both have one or neither has, so testing x covers y too.
                if (x.has_value() != y.has_value()) return x.has_value();
                if (x && *x != *y) return directed (*x, *y);
                return tieBreak();
            }
            default:
                return tieBreak();
        }
    }

    static std::string foldAscii (const juce::String& s)
    {
        std::string bytes = s.toStdString();
        // The bytes of a multi-byte UTF-8 character all lie outside A to Z, so they stay as they
        // are.
        for (auto& c : bytes)
            if (c >= 'A' && c <= 'Z')
                c = (char) (c + ('a' - 'A'));
        return bytes;
    }

    // The ids a search shows, in display order, over all pages.
    std::vector<int> expectedIds (const SearchQuery& q, const std::set<int>& selection = {}) const
    {
        std::vector<const File*> matching;
        for (auto& f : files)
            if (rowsMatch (f, q, selection))
                matching.push_back (&f);

        const auto wanted = idsOf (q.tags);
        // rowsMatch() already accepts a file with one of the wanted tags, which is enough for a
        // single tag. With two or more different ones carriesAll() has to ask for the whole set.
        const bool allOfSeveral = q.matchAllTags && wanted.size() >= 2 && ! q.recentOnly;

        auto carriesAll = [&] (const std::vector<const File*>& group)
        {
            // Tags are gathered over the whole group, so copies can complete each other: one with
            // tag 2 and another of the same hash with tag 5 together satisfy a search for both.
            std::set<int> seen;
            for (auto* f : group)
                for (auto t : tagRowsOf (*f))
                    if (wanted.count (t) > 0)
                        seen.insert (t);
            return seen.size() == wanted.size();
        };

        std::vector<const File*> shown;

        if (q.hideDuplicates)
        {
            std::map<juce::String, std::vector<const File*>> groups;
            // A file without a hash gets a key of its own and is never merged. Grouping follows
            // filtering, so the file shown is the lowest id among the copies that match, not among
            // all copies.
            for (auto* f : matching)
                groups[f->hash.isEmpty() ? "id:" + juce::String (f->id) : f->hash].push_back (f);

            for (auto& [key, group] : groups)
                if (! allOfSeveral || carriesAll (group))
                    shown.push_back (*std::min_element (group.begin(), group.end(), [] (auto* x, auto* y) { return x->id < y->id; }));
        }
        else
        {
            for (auto* f : matching)
                if (! allOfSeveral || carriesAll ({ f }))
                    shown.push_back (f);
        }

        // The map gives the groups in the order of their keys, so sorting has to follow merging.
        std::sort (shown.begin(), shown.end(), [&] (auto* x, auto* y) { return before (*x, *y, q); });

        // Cut after sorting, so that the newest files are the ones kept.
        if (q.recentOnly && shown.size() > (size_t) SearchQuery::recentFilesLimit)
            shown.resize ((size_t) SearchQuery::recentFilesLimit);

        std::vector<int> ids;
        for (auto* f : shown)
            ids.push_back (f->id);
        return ids;
    }

    int sourceOfFolder (int folderId) const
    {
        // Goes by the fixed ids and not by the lists, so it still answers while removeSource()
        // empties them. Every id from 7 up counts as the pack's.
        if (folderId <= 4) return 1;
        if (folderId <= 6) return 2;
        return packSourceId;
    }

    int countWithTag (int tagId) const
    {
        return (int) std::count_if (files.begin(), files.end(), [&] (auto& f)
        {
            // Looks at real tags only: the count for tag 0 is 0 even when there are untagged
            // files.
            return std::find (f.tags.begin(), f.tags.end(), tagId) != f.tags.end();
        });
    }
};

} // namespace vexa::test
