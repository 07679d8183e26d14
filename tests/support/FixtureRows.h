#pragma once

#include <juce_core/juce_core.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexa::test
{

// Writes library rows straight into a sample database, the way the writer
// leaves them, so a test depends on nothing but the code it tests. Works on
// the caller's connection (the writer's own, under its lock, or a direct one).
class FixtureRows
{
public:
    // A filesources row. Id 0 takes the next free one.
    struct Source
    {
        juce::String name;
        juce::File root;
        int status = 1;
        int fileCount = 0;
        int id = 0;
        std::optional<int> productId;
    };

    // A files row as a scan leaves it: no hash yet, length unknown. Id 0 takes
    // the next free one; the path is the folder relative to the source root.
    struct File
    {
        juce::String name;
        std::optional<int> sourceId;
        juce::String path = ".";
        int status = 1;
        int id = 0;
        int length = -1;
        bool loop = false;
        std::optional<int> folderId;
        std::optional<juce::int64> fileSize;
        std::optional<juce::int64> dateAdded;
    };

    explicit FixtureRows (SQLite::Database& databaseToUse) : db (databaseToUse) {}

    // An up-to-date source with no files.
    int addSource (const juce::String& name, const juce::File& root)
    {
        Source row;
        row.name = name;
        row.root = root;
        return addSource (row);
    }

    int addSource (const Source& row)
    {
        SQLite::Statement insert (db, "INSERT INTO filesources (id, name, path, status, file_count, tagged_count, "
                                      "analysed_count, `order`, product_id) VALUES (?, ?, ?, ?, ?, 0, 0, 0, ?)");
        bindId (insert, 1, row.id);
        insert.bind (2, row.name.toStdString());
        insert.bind (3, row.root.getFullPathName().toStdString());
        insert.bind (4, row.status);
        insert.bind (5, row.fileCount);
        bindOptional (insert, 6, row.productId);
        insert.exec();
        return (int) db.getLastInsertRowid();
    }

    // A folders row; no parent for a source's root.
    int addFolder (const juce::File& folder, int sourceId, std::optional<int> parentId = std::nullopt)
    {
        SQLite::Statement insert (db, "INSERT INTO folders (path, source_id, last_modified, parent_id, child_count) "
                                      "VALUES (?, ?, '', ?, 0)");
        insert.bind (1, folder.getFullPathName().toStdString());
        insert.bind (2, sourceId);
        bindOptional (insert, 3, parentId);
        insert.exec();
        return (int) db.getLastInsertRowid();
    }

    // -1 when the folder has no row.
    int folderIdOf (const juce::File& folder)
    {
        SQLite::Statement query (db, "SELECT id FROM folders WHERE path = ?");
        query.bind (1, folder.getFullPathName().toStdString());
        return query.executeStep() ? query.getColumn (0).getInt() : -1;
    }

    int addFile (const File& row)
    {
        SQLite::Statement insert (db, "INSERT INTO files (id, hash, path, status, timestamp, source_id, name, length, "
                                      "loop, folder_id, filesize, date_added) VALUES (?, '', ?, ?, 0, ?, ?, ?, ?, ?, ?, ?)");
        bindId (insert, 1, row.id);
        insert.bind (2, row.path.toStdString());
        insert.bind (3, row.status);
        bindOptional (insert, 4, row.sourceId);
        insert.bind (5, row.name.toStdString());
        insert.bind (6, row.length);
        insert.bind (7, row.loop ? 1 : 0);
        bindOptional (insert, 8, row.folderId);
        bindOptional (insert, 9, row.fileSize);
        bindOptional (insert, 10, row.dateAdded);
        insert.exec();
        return (int) db.getLastInsertRowid();
    }

    // A file_tags row carrying the file's own columns, as the writer keeps them.
    void addTagRow (int fileId, int tagId, juce::int64 tagHash)
    {
        SQLite::Statement insert (db, "INSERT INTO file_tags (file_id, tag_id, file_path, file_name, source_id, length, "
                                      "loop, tag_hash, folder_id, filesize, date_added) "
                                      "SELECT id, ?, path, name, source_id, length, loop, ?, folder_id, filesize, "
                                      "date_added FROM files WHERE id = ?");
        insert.bind (1, tagId);
        insert.bind (2, (int64_t) tagHash);
        insert.bind (3, fileId);
        insert.exec();
    }

    // The file with the "Untagged" row files without tags carry.
    int addUntaggedFile (const File& row)
    {
        const auto id = addFile (row);
        addTagRow (id, untaggedTagId, 0);
        return id;
    }

    void addSampleMeta (int fileId, double tempo, int key, int length, bool loop)
    {
        SQLite::Statement insert (db, "INSERT INTO sample_meta (id, tempo, key, length, loop) VALUES (?, ?, ?, ?, ?)");
        insert.bind (1, fileId);
        insert.bind (2, tempo);
        insert.bind (3, key);
        insert.bind (4, length);
        insert.bind (5, loop ? 1 : 0);
        insert.exec();
    }

    void addFavourite (int fileId)
    {
        SQLite::Statement insert (db, "INSERT INTO favourites (file_id) VALUES (?)");
        insert.bind (1, fileId);
        insert.exec();
    }

    static constexpr int untaggedTagId = 0;

private:
    static void bindId (SQLite::Statement& statement, int index, int id)
    {
        if (id > 0)
            statement.bind (index, id);
        else
            statement.bind (index);
    }

    static void bindOptional (SQLite::Statement& statement, int index, const std::optional<int>& value)
    {
        if (value.has_value())
            statement.bind (index, *value);
        else
            statement.bind (index);
    }

    static void bindOptional (SQLite::Statement& statement, int index, const std::optional<juce::int64>& value)
    {
        if (value.has_value())
            statement.bind (index, (int64_t) *value);
        else
            statement.bind (index);
    }

    SQLite::Database& db;
};

} // namespace vexa::test
