/*
 * Lets storage tests set up libraries and files in a database and compare what is stored
 * afterwards. addLibrary() comes first, as it stores a source and registers it in LibraryState
 * under the same id; addFile() then looks up the root there and writes the linked rows. After the
 * operation under test, fileRow() reads them back as one value to hold against expectedRow(). The
 * LibraryState is shared by the process and is cleared on both sides of a test.
 */
#pragma once

#include "database/LocalDataService.h"
#include "state/LibraryState.h"
#include "support/FixtureRows.h"
#include "support/TestHelpers.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <ostream>

namespace vexa::test
{

// A real database in a temporary folder, a real folder tree beside it and
// the process's LibraryState, for the library storage tests. Rows of files
// are written directly so the tests depend on nothing but the storage under
// test.
struct LibraryStorageFixture : ::testing::Test
{
    void SetUp() override
    {
        library->clear();
        ASSERT_TRUE (service.open (temp / "vexa.db3", true));
    }

    void TearDown() override { library->clear(); }

    juce::File disk (const juce::String& relative) const
    {
        // Creates the path as a folder, parents included, so it is not meant for the path of a
        // file.
        auto f = (temp / "disk").getChildFile (relative);
        f.createDirectory();
        return f;
    }

    // A stored and registered source with its root folder row.
    int addLibrary (const juce::File& root)
    {
        // The ids given by the database are reused in memory, which keeps both sides in agreement.
        const auto [sourceId, rootFolderId] = service.sources().createSourceWithRoot (root, root.getFileName());
        library->addSource (sourceId, root, rootFolderId, root.getFileName(), FileSourceInfo {}, false);
        return sourceId;
    }

    // A files row with its "Untagged" tag row, a favourite and a settings row.
    int addFile (int sourceId, const juce::File& file, int status = 1)
    {
        // The source must be registered already, since its root is needed for the relative path.
        // The file is not opened here; only its path is used.
        auto writer = service.getDatabase();
        FixtureRows rows (writer.database());
        const auto root = library->getSourceRoot (sourceId);
        const auto folder = file.getParentDirectory();

        FixtureRows::File row;
        row.name = file.getFileName();
        row.sourceId = sourceId;
        // The path holds the folder only: for root /lib, the file /lib/a/b/kick.wav gives path
        // "a/b" and name "kick.wav".
        row.path = folder.getRelativePathFrom (root);
        row.status = status;

        // Without a row for the parent folder, folderId keeps the default of FixtureRows::File.
        if (const auto folderRow = rows.folderIdOf (folder); folderRow >= 0)
            row.folderId = folderRow;

        // This id ties the favourite and settings rows to the file, and fileRow() later checks
        // that link.
        const auto id = rows.addUntaggedFile (row);
        rows.addFavourite (id);
        rows.addSampleMeta (id, 120.0, 3, 1000, false);
        return id;
    }

    // The tag fields repeat those of the file because file_tags stores its own copies, and an
    // operation that updates just one table shows up as a difference.
    struct FileRow
    {
        juce::String path, name;
        int sourceId = 0, folderId = 0;
        juce::String tagPath, tagName;
        int tagSourceId = 0, tagFolderId = 0;
        bool favourite = false, settings = false;

        bool operator== (const FileRow& o) const
        {
            return path == o.path && name == o.name && sourceId == o.sourceId && folderId == o.folderId && tagPath == o.tagPath
                && tagName == o.tagName && tagSourceId == o.tagSourceId && tagFolderId == o.tagFolderId && favourite == o.favourite
                && settings == o.settings;
        }

        friend std::ostream& operator<< (std::ostream& out, const FileRow& r)
        {
            // Printed when a comparison fails. The last two flags stand side by side, so "10" is a
            // favourite without settings.
            return out << r.path << " | " << r.name << " | " << r.sourceId << " | " << r.folderId << " | " << r.tagPath << " | "
                       << r.tagName << " | " << r.tagSourceId << " | " << r.tagFolderId << " | " << r.favourite << r.settings;
        }
    };

    // The file's row, its tag row and whether its favourite and settings rows
    // are still linked by id.
    FileRow fileRow (int fileId)
    {
        auto writer = service.getDatabase();
        // The counts are subqueries, so a lost favourite or settings row turns a flag false
        // instead of removing the result. The join does need a tag row: without one, or without
        // the file, the default FileRow comes back. Of several tag rows only the first one
        // returned is read.
        SQLite::Statement query (writer.database(),
                                 "SELECT f.path, f.name, f.source_id, f.folder_id, t.file_path, t.file_name, t.source_id, t.folder_id, "
                                 "(SELECT count(*) FROM favourites WHERE file_id = f.id), (SELECT count(*) FROM sample_meta WHERE id = f.id) "
                                 "FROM files f JOIN file_tags t ON t.file_id = f.id WHERE f.id = ?");
        query.bind (1, fileId);

        FileRow row;

        if (query.executeStep())
        {
            row.path = juce::String::fromUTF8 (query.getColumn (0).getText());
            row.name = juce::String::fromUTF8 (query.getColumn (1).getText());
            row.sourceId = query.getColumn (2).getInt();
            row.folderId = query.getColumn (3).getInt();
            row.tagPath = juce::String::fromUTF8 (query.getColumn (4).getText());
            row.tagName = juce::String::fromUTF8 (query.getColumn (5).getText());
            row.tagSourceId = query.getColumn (6).getInt();
            row.tagFolderId = query.getColumn (7).getInt();
            // Exactly one row counts, so a duplicate reads as false too.
            row.favourite = query.getColumn (8).getInt() == 1;
            row.settings = query.getColumn (9).getInt() == 1;
        }

        return row;
    }

    FileRow expectedRow (const juce::String& path, const juce::String& name, int sourceId, int folderId)
    {
        // Describes an intact file: tag copies equal to the file's own values and both links
        // present, as addFile() leaves them.
        return { path, name, sourceId, folderId, path, name, sourceId, folderId, true, true };
    }

    int folderId (const juce::File& folder)
    {
        auto writer = service.getDatabase();
        // A negative id stands for no such folder row, as addFile() also takes it.
        return FixtureRows (writer.database()).folderIdOf (folder);
    }

    int scalar (const std::string& sql)
    {
        auto writer = service.getDatabase();
        SQLite::Statement query (writer.database(), sql);
        // -1 means the query gave no row; a count(*) always gives one, so there an empty table
        // yields 0. NULL also reads as 0.
        return query.executeStep() ? query.getColumn (0).getInt() : -1;
    }

    // Declared before service so that it is destroyed after it, as the database file lies in this
    // folder.
    TempFolder temp;
    juce::SharedResourcePointer<LibraryState> library;
    LocalDataService service;
};

} // namespace vexa::test
