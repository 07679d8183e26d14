/*
 * Builds a page's rows in one of three ways: from the index with follow-up queries by id, as bare
 * ids to be read later, or from a statement that returns a row per tag. No state is kept between
 * calls. On the index path the rows are laid out first, in the order of the ids given. What the
 * database adds is then written to them by position, so the order of its answers doesn't matter.
 */
#include "database/SearchPageRows.h"

#include "database/BuiltStatement.h"
#include "database/StorageHelpers.h"
#include "database/SearchSql.h"

#include <algorithm>
#include <limits>

namespace vexa
{

namespace
{
    using Column = SearchSql::SampleColumn;

    juce::String textOf (SQLite::Statement& statement, int column)
    {
        return storage::textOf (statement.getColumn (column));
    }
}

// Stops at the first character that isn't a digit, so "123abc" gives 123, while "abc", "-5" and an
// empty text give 0.
uint64_t SearchPageRows::parseHash (const std::string& text)
{
    uint64_t value = 0;

    for (auto c : text)
    {
        if (c < '0' || c > '9')
            break;

        const auto digit = (uint64_t) (c - '0');

        // Tested before multiplying, as unsigned arithmetic would wrap without a sign. The largest
        // value is 18446744073709551615: after 1844674407370955161 a digit 5 still fits, but for 6
        // the limit becomes 1844674407370955160 and the result is 0.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return 0;

        value = value * 10 + digit;
    }

    return value;
}

// An id the index can't describe gets no row, so the list can be shorter than fileIds.
SearchPageRowList SearchPageRows::fromIndex (SQLite::Database& connection, const SearchIndexData& data,
                                                     const std::vector<int>& fileIds)
{
    SearchPageRowList rows;
    rows.reserve (fileIds.size());

    // File ids with their places in rows, for the files whose remaining columns have to come from
    // each table.
    std::vector<std::pair<int, size_t>> readFiles, readMeta;
    SearchIndexData::Row held;

    for (auto id : fileIds)
    {
        if (! data.describe (id, held))
            continue;

        rows.emplace_back();
        auto& row = rows.back();
        row.fileId = id;
        row.folder = *held.folder;
        row.fileName = juce::String::fromUTF8 (held.name.c_str());
        row.sourceId = held.sourceId;
        row.length = held.length;
        row.loop = held.loop;
        row.fileSize = held.fileSize;
        row.dateAdded = held.dateAdded;
        row.tempo = held.tempo;
        row.key = held.key;

        const auto& settings = held.settings;
        row.useFilters = settings.useFilters;
        row.lowPassCutoff = settings.lowPassCutoff;
        row.lowPassResonance = settings.lowPassResonance;
        row.lowPassSlope = settings.lowPassSlope;
        row.highPassCutoff = settings.highPassCutoff;
        row.highPassResonance = settings.highPassResonance;
        row.highPassSlope = settings.highPassSlope;
        row.fadeIn = settings.fadeIn;
        row.fadeOut = settings.fadeOut;
        row.gain = settings.gain;
        row.peakLevel = held.peakLevel;
        row.hash = held.hash;
        row.status = held.status;
        row.tagIds = held.tagIds;

        // The place in rows, not in fileIds: if the second of three ids was skipped, the third has
        // place 1.
        if (held.readFilesRow)
            readFiles.emplace_back (id, rows.size() - 1);
        if (held.readMetaRow)
            readMeta.emplace_back (id, rows.size() - 1);
    }

    // Also sorts the list it is given, which the binary search in rowsOf depends on. It therefore
    // has to run on a list before rowsOf does, as it does below while the query's text is built.
    auto inListOf = [] (std::vector<std::pair<int, size_t>>& wanted)
    {
        std::sort (wanted.begin(), wanted.end());
        std::vector<int> ids;
        for (const auto& entry : wanted)
            ids.push_back (entry.first);
        return BuiltStatement().appendIntegerList (ids).getText().toStdString();
    };

    // Applies the change to every row of the file, so an id listed twice has both its rows filled.
    // Place 0 sorts before any other, so the search lands on the file's first entry: with (7, 0),
    // (7, 4) and (9, 2), file 7 reaches rows 0 and 4.
    auto rowsOf = [&rows] (const std::vector<std::pair<int, size_t>>& wanted, int fileId, auto&& apply)
    {
        for (auto found = std::lower_bound (wanted.begin(), wanted.end(), std::make_pair (fileId, (size_t) 0));
             found != wanted.end() && found->first == fileId; ++found)
            apply (rows[found->second]);
    };

    // On this path the links are set only here, so they stay empty for files the index didn't
    // flag.
    if (! readFiles.empty())
    {
        SQLite::Statement files (connection, "SELECT id, hash, download_url, preview_url FROM files WHERE id IN " + inListOf (readFiles));
        while (files.executeStep())
            rowsOf (readFiles, files.getColumn (0).getInt(), [&files] (SearchPageRow& row)
            {
                // Replaces the hash copied from the index.
                row.hash = parseHash (files.getColumn (1).getString());
                row.downloadUrl = textOf (files, 2);
                row.previewUrl = textOf (files, 3);
            });
    }

    // These settings overwrite the index's. A flagged file with no row in sample_meta keeps what
    // the index gave.
    if (! readMeta.empty())
    {
        // The column numbers below follow the order of this list, so a column added in the middle
        // shifts those after it.
        SQLite::Statement meta (connection, "SELECT id, use_filters, lowpass_cutoff, lowpass_resonance, lowpass_slope, "
                                                 "highpass_cutoff, highpass_resonance, highpass_slope, fade_in, fade_out, gain, "
                                                 "peak_level, key, tempo FROM sample_meta WHERE id IN " + inListOf (readMeta));
        while (meta.executeStep())
            rowsOf (readMeta, meta.getColumn (0).getInt(), [&meta] (SearchPageRow& row)
            {
                row.useFilters = meta.getColumn (1).getInt() != 0;
                row.lowPassCutoff = meta.getColumn (2).getDouble();
                row.lowPassResonance = meta.getColumn (3).getDouble();
                row.lowPassSlope = meta.getColumn (4).getInt();
                row.highPassCutoff = meta.getColumn (5).getDouble();
                row.highPassResonance = meta.getColumn (6).getDouble();
                row.highPassSlope = meta.getColumn (7).getInt();
                row.fadeIn = meta.getColumn (8).getDouble();
                row.fadeOut = meta.getColumn (9).getDouble();
                row.gain = meta.getColumn (10).getDouble();
                // Cleared first, or a null in the table would leave the index's peak in place.
                row.peakLevel.reset();
                if (! meta.getColumn (11).isNull())
                    row.peakLevel = meta.getColumn (11).getDouble();
                row.key = meta.getColumn (12).getInt();
                row.tempo = meta.getColumn (13).getDouble();
            });
    }

    return rows;
}

SearchPageRowList SearchPageRows::heldByIdFromIndex (const SearchIndexData& data, const std::vector<int>& fileIds,
                                                     SearchPageRowList room)
{
    // Takes over the caller's list rather than making a new one; whatever rows it held are
    // dropped.
    auto rows = std::move (room);
    rows.clear();
    rows.reserve (fileIds.size());

    for (auto id : fileIds)
    {
        const auto source = data.sourceOf (id);
        if (! source.has_value())
            continue;

        rows.emplace_back();
        rows.back().fileId = id;
        rows.back().sourceId = *source;
        // The other fields still hold their defaults. This flag is what tells them from values
        // read for the file.
        rows.back().unread = true;
    }

    return rows;
}

// Starts a new entry whenever the file id differs from the last entry's, so it needs a file's rows
// to come next to each other; a file returning later would be listed twice. Rows (5, tag 1), (5,
// tag 2) and (6, null) give two entries, the first with tags 1 and 2, the second with none.
SearchPageRowList SearchPageRows::fromStatement (SQLite::Statement& statement)
{
    SearchPageRowList rows;

    // One row per tag of each file; the rows of one file come together.
    while (statement.executeStep())
    {
        const int fileId = statement.getColumn (Column::fileId).getInt();

        // The file's own columns are read from its first row alone; later rows add just their tag.
        if (rows.empty() || rows.back().fileId != fileId)
        {
            SearchPageRow row;
            row.fileId = fileId;
            row.folder = textOf (statement, Column::filePath);
            row.fileName = textOf (statement, Column::fileName);
            row.sourceId = statement.getColumn (Column::sourceId).getInt();
            row.length = statement.getColumn (Column::length).getDouble();
            row.loop = statement.getColumn (Column::loop).getInt() != 0;
            // Left unset for null, as reading it as a number would give 0 and an unknown size
            // would pass for an empty file.
            if (! statement.getColumn (Column::fileSize).isNull())
                row.fileSize = statement.getColumn (Column::fileSize).getInt64();
            row.dateAdded = statement.getColumn (Column::dateAdded).getInt64();
            row.tempo = statement.getColumn (Column::tempo).getDouble();
            row.key = statement.getColumn (Column::key).getInt();
            row.useFilters = statement.getColumn (Column::useFilters).getInt() != 0;
            row.lowPassCutoff = statement.getColumn (Column::lowPassCutoff).getDouble();
            row.lowPassResonance = statement.getColumn (Column::lowPassResonance).getDouble();
            row.lowPassSlope = statement.getColumn (Column::lowPassSlope).getInt();
            row.highPassCutoff = statement.getColumn (Column::highPassCutoff).getDouble();
            row.highPassResonance = statement.getColumn (Column::highPassResonance).getDouble();
            row.highPassSlope = statement.getColumn (Column::highPassSlope).getInt();
            row.fadeIn = statement.getColumn (Column::fadeIn).getDouble();
            row.fadeOut = statement.getColumn (Column::fadeOut).getDouble();
            row.gain = statement.getColumn (Column::gain).getDouble();
            row.hash = parseHash (statement.getColumn (Column::hash).getString());
            if (! statement.getColumn (Column::peakLevel).isNull())
                row.peakLevel = statement.getColumn (Column::peakLevel).getDouble();
            row.downloadUrl = textOf (statement, Column::downloadUrl);
            row.previewUrl = textOf (statement, Column::previewUrl);
            row.status = statement.getColumn (Column::status).getInt();
            rows.push_back (std::move (row));
        }

        // By now the last entry is this row's file, whether it was just added or was there
        // already. Tags keep the order the statement returns them in.
        if (! statement.getColumn (Column::tagId).isNull())
            rows.back().tagIds.push_back (statement.getColumn (Column::tagId).getInt());
    }

    return rows;
}

} // namespace vexa
