/*
 * Gives a benchmark's database and its LibraryState the same sources under the same ids, so that
 * code reading either one finds matching libraries.
 */
#pragma once

// Up-to-date libraries "Library1" to "LibraryN" in a folder, as rows of a
// benchmark's database and in the library register.

#include "state/FileSourceInfo.h"
#include "state/LibraryState.h"
#include "state/SourceStatus.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace vexa::bench
{
// Ids run from 1 to count and must still be free in the table. Only the register entries and
// source rows are made: no folder is created, and filesEach is just the count stored in the row.
inline void addLibraries (SQLite::Database& db, LibraryState& library, const juce::File& folder, int count, int filesEach)
{
    SQLite::Statement source (db, "INSERT INTO filesources (id, name, path, status, file_count, tagged_count, "
                                  "analysed_count, `order`, product_id) VALUES (?, ?, ?, 1, ?, 0, 0, 0, 0)");

    for (int s = 1; s <= count; ++s)
    {
        const auto root = folder.getChildFile ("Library" + juce::String (s));
        // The one prepared statement serves each row, and SQLite refuses new bindings on a
        // statement that has run until it is reset.
        source.reset();
        source.bind (1, s);
        source.bind (2, root.getFileName().toStdString());
        source.bind (3, root.getFullPathName().toStdString());
        source.bind (4, filesEach);
        source.exec();
        FileSourceInfo info;
        info.status = SourceStatus::UpToDate;
        library.addSource (s, root, -1, root.getFileName(), info, false);
    }
}
} // namespace vexa::bench
