/*
 * Fills a new SQLite database with invented sources, folders, files, tags, metadata and
 * favourites, and hands its file to the benchmarks. keptLibrary picks the location and decides
 * whether generate must run. LocalDataService first creates the schema and is closed; a second,
 * plain connection then writes the rows. Folders go in before files, because each file row needs
 * the id its folder was given. All the variety comes from one random generator with a fixed seed,
 * so the order of the draws is part of what defines the library.
 */
#pragma once

// The generated library of the search benchmark, also read by the other
// benchmarks that need a large library: numFiles files in 20 local sources and
// 5 packs, 1 to 4 of 300 tags each, written straight into a database of the
// current schema.

#include "database/LocalDataService.h"

#include <juce_core/juce_core.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexa::bench
{
    inline constexpr int numTagIds = 300;
    // Tag ids run from 2 to 301: the draw in generate adds 0 to 299 to this.
    inline constexpr int firstTagId = 2;
    inline constexpr int numLocalSources = 20;
    inline constexpr int numPacks = 5;
    // Source ids 1 to 20 are local and 21 to 25 are packs, so "id >= packSourceId" tells them
    // apart.
    inline constexpr int packSourceId = numLocalSources + 1;

    inline const char* const categories[] = { "Drums", "Bass", "Synths", "Vocals", "FX", "Keys", "Guitars", "Percussion" };
    inline const char* const subfolders[] = { "Kicks", "Snares", "Hats", "Loops", "One Shots", "Pads", "Leads", "Textures",
                                       "Fills", "Chords", "Stabs", "Risers" };
    inline const char* const words[] = { "Kick", "Snare", "Hat", "Clap", "Bass", "Sub", "Pad", "Lead", "Pluck", "Chord",
                                  "Stab", "Vox", "Chop", "Riser", "Impact", "Sweep", "Perc", "Shaker", "Tom", "Ride",
                                  "Crash", "Piano", "Rhodes", "Organ", "Guitar", "Strum", "Arp", "Seq", "Drone", "Atmos",
                                  "Dusty", "Dark", "Bright", "Warm", "Punchy", "Deep", "Gritty", "Clean", "Wet", "Dry",
                                  "Analog", "Digital", "Tape", "Vinyl", "Lofi", "Heavy", "Soft", "Hard", "Short", "Long" };
    // Keys 1 to 36 wrap round these 14 names when a file name is built: key 15 gives 15 % 14 = 1,
    // "Cm".
    inline const char* const keyNames[] = { "C", "Cm", "D", "Dm", "E", "Em", "F", "Fm", "G", "Gm", "A", "Am", "B", "Bm" };

    inline void generate (const juce::File& file, int numFiles)
    {
        {
            // A writer of its own: the process-wide one may hold another library.
            LocalDataService writer;
            if (! writer.open (file, true))
                throw std::runtime_error ("can't create " + file.getFullPathName().toStdString());
            writer.close();
        }

        SQLite::Database db (file.getFullPathName().toStdString(), SQLite::OPEN_READWRITE);
        // SQLite no longer waits for the disk to confirm writes. A power cut midway could corrupt
        // the file, but its content can be generated again.
        db.exec ("PRAGMA synchronous=OFF");

        // Indices are dropped while the rows go in and made again afterwards.
        std::vector<std::pair<std::string, std::string>> indices;
        {
            // Indices SQLite makes itself for UNIQUE and PRIMARY KEY constraints have no SQL and
            // can't be dropped, hence the NULL test. The list is read to its end and the query
            // destroyed before the drops, since SQLite refuses to drop an index while a SELECT is
            // still running.
            SQLite::Statement query (db, "SELECT name, sql FROM sqlite_master WHERE type='index' AND sql IS NOT NULL");
            while (query.executeStep())
                indices.emplace_back (query.getColumn (0).getString(), query.getColumn (1).getString());
        }
        for (const auto& [name, sql] : indices)
            db.exec ("DROP INDEX `" + name + "`");

        // Adding, removing or moving a draw changes every row generated after it, and so the
        // figures measured on the library.
        juce::Random random (20240601);
        // One transaction spares a commit per row. If anything throws before commit(), its
        // destructor rolls the rows back.
        SQLite::Transaction transaction (db);

        // The inserts that name no columns rely on the tables' column count and order, so a schema
        // change there has to be followed here.
        SQLite::Statement insertSource (db, "INSERT INTO filesources VALUES (?, ?, ?, ?, ?, 0, 0, 0, NULL)");
        SQLite::Statement insertFolder (db, "INSERT INTO folders VALUES (NULL, ?, ?, '', ?, 0)");
        // The timestamp is a literal 0 and takes no parameter, so from source_id on the parameter
        // numbers are one behind the column positions.
        SQLite::Statement insertFile (db, "INSERT INTO files (id, hash, path, status, timestamp, source_id, name, length, loop, "
                                          "folder_id, selected_time, filesize, date_added) VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?)");
        SQLite::Statement insertTag (db, "INSERT INTO file_tags VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        SQLite::Statement insertMeta (db, "INSERT INTO sample_meta (id, tempo, key, length, loop, peak_level) VALUES (?, ?, ?, ?, ?, 0.9)");
        SQLite::Statement insertFavourite (db, "INSERT INTO favourites VALUES (?)");

        const int numSources = numLocalSources + numPacks;
        std::map<std::pair<int, int>, int> folderIds;   // (source, folder index) -> id
        std::map<int, int> rootFolderIds;

        for (int s = 1; s <= numSources; ++s)
        {
            const auto root = "/home/user/Samples/Library " + std::to_string (s);
            insertSource.reset();
            insertSource.bind (1, s);
            insertSource.bind (2, "Library " + std::to_string (s));
            insertSource.bind (3, root);
            // 0x181 contains the bit 128 that installLibrary tests. Its update therefore passes
            // over the packs and turns only the local sources' 1 into 17.
            insertSource.bind (4, s >= packSourceId ? 0x181 : 1);
            // The even share, 100000 / 25 = 4000 for example; files are dealt to sources at random
            // below, so real counts vary around it.
            insertSource.bind (5, numFiles / numSources);
            insertSource.exec();

            insertFolder.reset();
            // reset() keeps bound values. Without this, the root folder would get the previous
            // source's last category as its parent instead of NULL.
            insertFolder.clearBindings();
            insertFolder.bind (1, root);
            insertFolder.bind (2, s);
            insertFolder.exec();
            const int rootId = (int) db.getLastInsertRowid();
            rootFolderIds[s] = rootId;

            // Counts subfolders category by category, so index = category * 12 + subfolder. The
            // file loop reverses this: 27 gives 27 / 12 = 2, "Synths", and 27 % 12 = 3, "Loops".
            int index = 0;
            for (auto* category : categories)
            {
                insertFolder.reset();
                insertFolder.bind (1, root + "/" + category);
                insertFolder.bind (2, s);
                insertFolder.bind (3, rootId);
                insertFolder.exec();
                const int categoryId = (int) db.getLastInsertRowid();

                for (auto* sub : subfolders)
                {
                    insertFolder.reset();
                    insertFolder.bind (1, root + "/" + category + "/" + sub);
                    insertFolder.bind (2, s);
                    insertFolder.bind (3, categoryId);
                    insertFolder.exec();
                    folderIds[{ s, index++ }] = (int) db.getLastInsertRowid();
                }
            }
        }

        const int foldersPerSource = (int) (std::size (categories) * std::size (subfolders));

        for (int id = 1; id <= numFiles; ++id)
        {
            const int source = 1 + random.nextInt (numSources);
            const int folderIndex = random.nextInt (foldersPerSource);
            const int category = folderIndex / (int) std::size (subfolders);
            const auto path = std::string (categories[category]) + "/" + subfolders[folderIndex % (int) std::size (subfolders)];

            const bool loop = random.nextInt (3) == 0;
            // A quarter of the files get key 0, which leaves the key out of the name.
            const int key = random.nextInt (4) == 0 ? 0 : 1 + random.nextInt (36);
            const double tempo = loop ? 70.0 + random.nextInt (110) : 0.0;
            std::string name = "VX_" + std::string (words[random.nextInt ((int) std::size (words))]) + "_"
                             + words[random.nextInt ((int) std::size (words))] + "_" + std::to_string (1 + random.nextInt (99));
            if (key != 0) name += std::string ("_") + keyNames[key % (int) std::size (keyNames)];
            if (loop) name += "_" + std::to_string ((int) tempo) + "bpm";
            name += random.nextInt (5) == 0 ? ".aif" : ".wav";

            const bool analysed = random.nextInt (10) != 0;
            // About one analysed file in 20 takes a hash from 1 to 1000, so that some files share
            // one. The others get 100000 + id, which is unique and can't meet that range.
            const auto hash = analysed ? std::to_string (random.nextInt (20) == 0 ? 1 + random.nextInt (1000) : 100000 + id) : std::string();
            const double length = analysed ? 100.0 + random.nextInt (20000) : -1.0;
            const int status = source >= packSourceId ? (random.nextInt (4) == 0 ? 5 : 6) : 1;
            const juce::int64 size = 20000 + random.nextInt (5000000);
            const juce::int64 added = 1600000000000 + (juce::int64) random.nextInt (1000000000);
            // The folder loop has filled every pair of source and index that can be drawn, so this
            // lookup never adds an empty entry.
            const int folderId = folderIds[{ source, folderIndex }];

            insertFile.reset();
            // Parameter 10, selected_time, is bound for only about one file in 500. Clearing keeps
            // it NULL for the others instead of repeating the last value bound.
            insertFile.clearBindings();
            insertFile.bind (1, id);
            insertFile.bind (2, hash);
            insertFile.bind (3, path);
            insertFile.bind (4, status);
            insertFile.bind (5, source);
            insertFile.bind (6, name);
            insertFile.bind (7, length);
            insertFile.bind (8, loop ? 1 : 0);
            insertFile.bind (9, folderId);
            if (random.nextInt (500) == 0)
                insertFile.bind (10, (int64_t) (1700000000000 + id));
            insertFile.bind (11, (int64_t) size);
            insertFile.bind (12, (int64_t) added);
            insertFile.exec();

            // 1 to 4 tags, the common ones far more often than the rare ones.
            std::set<int> tags;
            const int numTags = 1 + random.nextInt (4);
            // The set drops repeated draws, so the loop goes on until the file has numTags
            // different tags.
            while ((int) tags.size() < numTags)
            {
                const double r = random.nextDouble();
                // Squaring favours low ids: r = 0.5 gives 0.25 * 300 = 75, so half of the draws
                // land on the first 75 tags, ids 2 to 76.
                tags.insert (firstTagId + (int) (r * r * numTagIds));
            }

            for (auto tag : tags)
            {
                // All eleven parameters are bound for each tag, so nothing needs clearing. The
                // file's own columns are repeated here and must match its row in files.
                insertTag.reset();
                insertTag.bind (1, id);
                insertTag.bind (2, tag);
                insertTag.bind (3, path);
                insertTag.bind (4, name);
                insertTag.bind (5, source);
                insertTag.bind (6, length);
                insertTag.bind (7, loop ? 1 : 0);
                insertTag.bind (8, (int64_t) tag);
                insertTag.bind (9, folderId);
                insertTag.bind (10, (int64_t) size);
                insertTag.bind (11, (int64_t) added);
                insertTag.exec();
            }

            // Files not analysed have no sample_meta row at all, besides their empty hash and
            // length of -1.
            if (analysed)
            {
                insertMeta.reset();
                insertMeta.bind (1, id);
                insertMeta.bind (2, tempo);
                insertMeta.bind (3, key);
                insertMeta.bind (4, length);
                insertMeta.bind (5, loop ? 1 : 0);
                insertMeta.exec();
            }

            if (random.nextInt (100) == 0)
            {
                insertFavourite.reset();
                insertFavourite.bind (1, id);
                insertFavourite.exec();
            }
        }

        transaction.commit();

        // Each index is built once over the finished rows, from the SQL read out of the schema, so
        // an index added to the schema is restored without a change here.
        for (const auto& [name, sql] : indices)
            db.exec (sql);
    }


    // The library of numFiles files, generated into the temporary folder, or
    // kept between runs in the folder VEXA_SEARCH_BENCH_DIR names.
    inline juce::File keptLibrary (int numFiles)
    {
        const auto keptIn = juce::SystemStats::getEnvironmentVariable ("VEXA_SEARCH_BENCH_DIR", {});
        const auto folder = keptIn.isNotEmpty() ? juce::File (keptIn) : juce::File::getSpecialLocation (juce::File::tempDirectory);
        // The count is part of the name, so libraries of different sizes can lie side by side.
        const auto file = folder.getChildFile ("search-bench-" + juce::String (numFiles) + ".db3");

        // A kept file is reused on its name alone; after a change to generate or the schema it
        // must be deleted by hand. Without the variable, the library is generated anew on each
        // call.
        if (keptIn.isEmpty() || ! file.existsAsFile())
        {
            folder.createDirectory();
            // generate numbers its sources and files from 1 and needs an empty database, so a file
            // left by an earlier run has to go first.
            file.deleteFile();
            generate (file, numFiles);
        }

        return file;
    }
} // namespace vexa::bench
