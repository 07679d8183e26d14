#include "database/SearchIndexData.h"

#include "database/IndexRefreshReads.h"
#include "database/SearchIndexHelpers.h"
#include "database/SearchIndexRowReader.h"
#include "database/SearchSql.h"
#include "platform/ThreadHeapTopRelease.h"
#include "state/TagNode.h"

#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>

namespace vexa
{

using namespace searchIndexHelpers;

namespace
{
    // Reads a sample_meta row from its key column on, in metaColumns order.
    struct MetaValues
    {
        int32_t key = 0;
        double tempo = 0.0;
        bool tempoIsNull = false;
        SearchIndexData::Settings settings;
        double peak = 0.0;
        bool peakIsNull = true;
        bool ok = true;
    };

    template <typename Column>
    MetaValues readMetaRow (const Column& column, int first)
    {
        MetaValues m;
        m.ok = readInt (column (first), m.key)
            && readNumber (column (first + 1), m.tempo, m.tempoIsNull);

        // As the page query reads them.
        auto& s = m.settings;
        s.useFilters = column (first + 2).getInt() != 0;
        s.lowPassCutoff = column (first + 3).getDouble();
        s.lowPassResonance = column (first + 4).getDouble();
        s.lowPassSlope = column (first + 5).getInt();
        s.highPassCutoff = column (first + 6).getDouble();
        s.highPassResonance = column (first + 7).getDouble();
        s.highPassSlope = column (first + 8).getInt();
        s.fadeIn = column (first + 9).getDouble();
        s.fadeOut = column (first + 10).getDouble();
        s.gain = column (first + 11).getDouble();

        const auto peak = column (first + 12);
        m.peakIsNull = peak.isNull();
        m.peak = m.peakIsNull ? 0.0 : peak.getDouble();
        return m;
    }
}

//==============================================================================
void SearchIndexData::load (SQLite::Database& db, const LoadOptions& options)
{
    loadFirstStage (db, options);
    auto rest = restOf();
    rest->readRest (db, options);
    completeWith (*rest);
}

bool SearchIndexData::needsAnalysis (const SearchQuery& query)
{
    const auto order = orderOf (query.sortColumn);
    return SearchSql::filtersByKey (query) || order == byKey || order == byTempo;
}

void SearchIndexData::loadFirstStage (SQLite::Database& db, const LoadOptions& options)
{
    *this = SearchIndexData (settingsLimit);
    analysisHeld = false;
    static const std::atomic<bool> never { false };
    const auto& cancel = options.cancel != nullptr ? *options.cancel : never;

    auto single = [&db] (const char* sql)
    {
        SQLite::Statement statement (db, sql);
        return statement.executeStep() && ! statement.getColumn (0).isNull() ? statement.getColumn (0).getInt64() : 0;
    };

    const auto largestId = std::max ({ single ("SELECT MAX(id) FROM files"), single ("SELECT MAX(id) FROM sample_meta"),
                                       single ("SELECT MAX(file_id) FROM file_tags") });
    const auto smallestId = std::min (single ("SELECT MIN(file_id) FROM file_tags"), (int64_t) 0);

    if (largestId > largestFileId || smallestId < 0)
    {
        answerable = false;
        return;
    }

    // Room for every file at once in every per-slot column (their pages are
    // their own: what no file uses is never written, so never resident); grown
    // by doubling they would hold and copy up to twice their size meanwhile.
    const auto idCount = (size_t) largestId + 1;
    slotOfFile.reserve (idCount);
    for (auto* v : { &fileIds, &folderIds })
        v->reserve (idCount);
    for (auto* v : { &flags, &hashKinds, &rowFlags })
        v->reserve (idCount);
    dates.reserve (idCount);
    hashValues.reserve (idCount);
    nameSignatures.reserve (idCount);
    for (auto* v : { &nameStarts, &tagStarts, &folderTexts })
        v->reserve (idCount);
    tagCounts.reserve (idCount);
    for (auto* v : { &statuses, &sourceIds })
        v->reserve (idCount);
    loops.reserve (idCount);
    for (auto* v : { &lengths, &sizes })
        v->reserve (idCount);
    nameOwners.reserve (idCount);

    // The folded names, each with its 0 byte, take about a sampled name's
    // length per file: room for a good deal more, so they are never copied to
    // grow (the room left over is never written).
    const auto numFiles = single ("SELECT count(*) FROM files");
    const auto nameBytes = single ("SELECT CAST(avg(length(CAST(file_name AS BLOB))) * 1.25 + 2 AS INTEGER) "
                                   "FROM (SELECT file_name FROM file_tags LIMIT 4096)");
    names.reserve ((size_t) std::max<int64_t> (numFiles, 0) * (size_t) std::max<int64_t> (nameBytes, 1) + 4096);
    upperCase.reserve (names.capacity() / 8 + 1);

    // A file without a sample_meta row reads as all zeros.
    const auto noSettings = internSettings (Settings());

    // The rows of file_tags in table order make the slots; a file's rows
    // repeat its values. What files and sample_meta hold goes into the slots
    // afterwards, so nothing is held per file id meanwhile. Room for the rows
    // at once (the largest row id bounds their number): a vector doubling its
    // way there would hold and copy up to twice as much.
    // Slots and tag codes apart: a pair of them would take eight bytes a row.
    PagedVector<uint32_t> tagRowSlots;
    PagedVector<uint16_t> tagRowCodes;
    std::vector<int> readAgain;
    const auto largestRowId = (size_t) std::max (single ("SELECT MAX(id) FROM file_tags"), (int64_t) 0);
    tagRowSlots.reserve (largestRowId);
    tagRowCodes.reserve (largestRowId);
    {
        SearchIndexRowReader rows (db, std::string ("file_id, ") + rowColumns, "file_tags", (1u << 2) | (1u << 9),
                                   options.helperThreads, cancel, options.rowsPerRun, 2);
        FileValues v;
        // Slots from here on were made in the run being read.
        size_t firstSlotOfRun = 0;

        rows.forEachRow ([&] (const SearchIndexRowReader::Value* row)
        {
            auto column = [row] (int index) -> const SearchIndexRowReader::Value& { return row[index]; };
            const auto fileId = column (0).getInt();
            const bool isNew = (size_t) fileId >= slotOfFile.size() || slotOfFile[(size_t) fileId] == 0;
            const auto slot = slotFor (fileId);

            int32_t tag = nullInt;
            if (! readInt (column (1), tag))
                answerable = false;
            tagRowSlots.push_back (slot);
            tagRowCodes.push_back (codeOfTag (tag));

            // The file's next tag, every other value as its row before: what
            // that row found holds for this one too.
            if (rows.repeatsRowBefore())
                return;

            v.flags = alive;
            bool isNull = false;
            // Each type before its text: reading the text may convert the value.
            const bool nameIsText = column (2).getType() == SQLITE_TEXT;
            const auto* name = column (2).getText();
            const auto nameBytes = (size_t) column (2).getBytes();
            const auto* folder = column (9).getText();
            v.folderText = internFolder (folder, (size_t) column (9).getBytes());
            bool ok = readInt (column (3), v.sourceId) && readInt (column (4), v.folderId);
            ok = ok && readNumber (column (5), v.length, isNull);
            v.flags |= isNull ? lengthNull : 0;
            ok = ok && readInt (column (6), v.loop);
            v.flags |= v.loop == nullInt ? loopNull : 0;
            ok = ok && readNumber (column (7), v.size, isNull);
            v.flags |= isNull ? sizeNull : 0;
            ok = ok && readNumber (column (8), v.date, isNull);
            v.flags |= isNull ? dateNull : 0;

            if (! ok || ! nameIsText)
                answerable = false;

            if (isNew)
            {
                // As a file without files and sample_meta rows reads, until they are read.
                v.name.assign (name, nameBytes);
                v.key = nullInt;
                v.flags |= (uint8_t) (tempoNull | keyNull);
                v.settings = noSettings;
                v.rowFlags = peakNull;
                store (slot, v);
            }
            else
            {
                // Every row of a file carries the same values; a library where
                // they differ is answered by SQL.
                const bool same = sourceIds[slot] == v.sourceId && folderIds[slot] == v.folderId && loops[slot] == v.loop
                               && lengths[slot] == v.length && sizes[slot] == v.size && dates[slot] == v.date
                               && (flags[slot] & (lengthNull | sizeNull | dateNull))
                                      == (v.flags & (lengthNull | sizeNull | dateNull))
                               && folderTexts[slot] == v.folderText && holdsName (slot, name, nameBytes);
                // Runs read by different connections may come from different
                // commits: the file is compared again in one snapshot.
                if (! same && (rows.isFromOneSnapshot() || slot >= firstSlotOfRun))
                    answerable = false;
                else if (! same)
                    readAgain.push_back (fileId);
            }
        }, [&] { firstSlotOfRun = fileIds.size(); });
    }

    if (! readAgain.empty())
        checkRowsAlike (db, readAgain);

    // The tags of each file, in table order, before the orders are made:
    // the rows' slots and codes are freed first.
    PagedVector<uint32_t> counts (fileIds.size(), 0);
    for (const auto slot : tagRowSlots)
        ++counts[slot];

    tagPool.assign (tagRowSlots.size(), unknownTagCode);
    uint32_t start = 0;
    for (size_t slot = 0; slot < fileIds.size(); ++slot)
    {
        tagStarts[slot] = start;
        tagCounts[slot] = 0;
        start += counts[slot];
    }

    for (size_t row = 0; row < tagRowSlots.size(); ++row)
    {
        const auto slot = tagRowSlots[row];
        if (tagCounts[slot] == std::numeric_limits<uint16_t>::max())
        {
            answerable = false;
            continue;
        }
        tagPool[tagStarts[slot] + tagCounts[slot]++] = tagRowCodes[row];
    }

    releaseStorage (tagRowSlots);
    releaseStorage (tagRowCodes);
    releaseStorage (counts);

    // The orders of what file_tags holds are made beside the reading of the
    // files table, which writes no column they compare: by name (the longest)
    // and by date there, by length and size on this thread once the files are
    // read. Each order holds its keys while it is made.
    const auto live = liveSlots();
    std::exception_ptr failure;
    std::thread ordersOfTheRows;
    auto orderTheRows = [this, &live, &failure, alone = options.helperThreads <= 0]
    {
        try
        {
            buildOrders (alone ? std::vector<int> { byName, byDate, byLength, bySize } : std::vector<int> { byName, byDate }, live);
        }
        catch (...)
        {
            failure = std::current_exception();
        }
    };
    if (options.helperThreads > 0)
        ordersOfTheRows = std::thread ([&orderTheRows]
        {
            const ThreadHeapTopRelease releaseAtTheEnd;
            orderTheRows();
        });
    else
        orderTheRows();

    // Until that thread is done, whatever leaves this function waits for it.
    struct Joined
    {
        std::thread& thread;
        ~Joined() { if (thread.joinable()) thread.join(); }
    } joined { ordersOfTheRows };

    auto slotOf = [this] (int64_t id) -> int64_t
    {
        if (id < 0 || (size_t) id >= slotOfFile.size() || slotOfFile[(size_t) id] == 0)
            return -1;
        return slotOfFile[(size_t) id] - 1;
    };

    {
        SearchIndexRowReader files (db, std::string ("id, ") + filesColumns, "files", (1u << 2) | (1u << 3) | (1u << 4),
                                    options.helperThreads, cancel, options.rowsPerRun);
        std::string text;

        files.forEachRow ([&] (const SearchIndexRowReader::Value* row)
        {
            auto column = [row] (int index) -> const SearchIndexRowReader::Value& { return row[index]; };
            const auto id = column (0).getInt64();
            if (id < 0)
                return;

            int32_t status = nullInt;
            if (! readInt (column (1), status))
                answerable = false;

            uint8_t hashKind = 0;
            uint64_t hashValue = 0;
            const auto hash = column (2);
            if (hash.getType() == SQLITE_TEXT)
            {
                const auto* hashText = hash.getText();
                text.assign (hashText, (size_t) hash.getBytes());
                if (text.empty())
                    hashKind = 0;
                else if (parseCanonicalHash (text, hashValue))
                    hashKind = 1;
                else
                {
                    hashKind = 2;
                    hashValue = otherHashes.emplace (text, otherHashes.size()).first->second;
                }
            }
            else if (hash.getType() != SQLITE_NULL)
            {
                answerable = false;
            }

            const bool readFilesRow = hashKind == 2 || holdsText (column (3)) || holdsText (column (4));
            const auto slot = slotOf (id);
            if (slot < 0)
                return;

            if (! statuses.set ((size_t) slot, status))
                answerable = false;
            hashKinds[(size_t) slot] = hashKind;
            hashValues[(size_t) slot] = hashValue;
            if (readFilesRow)
                rowFlags[(size_t) slot] |= readFiles;
        });
    }

    // What the sort orders and the first search take, made here rather than
    // on the message thread.
    scratch.assign (fileIds.size(), 0);
    if (options.helperThreads > 0)
        buildOrders ({ byLength, bySize }, live);

    if (ordersOfTheRows.joinable())
        ordersOfTheRows.join();
    if (failure != nullptr)
        std::rethrow_exception (failure);
}

std::unique_ptr<SearchIndexData> SearchIndexData::restOf() const
{
    // Only what the analysis values' orders are sorted by, kept by file id:
    // the rest then holds no copy of the id maps.
    auto rest = std::make_unique<SearchIndexData> (settingsLimit);
    rest->analysisHeld = false;
    rest->slotsAreIds = true;
    rest->liveFiles = liveFiles;
    rest->slotsAtSplit = fileIds.size();

    const auto ids = slotOfFile.size();
    rest->flags.assign (ids, 0);
    rest->loops.reserve (ids);
    for (size_t id = 0; id < ids; ++id)
        rest->loops.push_back();
    for (size_t slot = 0; slot < fileIds.size(); ++slot)
    {
        const auto id = (size_t) fileIds[slot];
        rest->flags[id] = (uint8_t) (flags[slot] & (alive | loopNull));
        rest->loops.set (id, loops[slot]);
    }
    return rest;
}

void SearchIndexData::readRest (SQLite::Database& db, const LoadOptions& options)
{
    static const std::atomic<bool> never { false };
    const auto& cancel = options.cancel != nullptr ? *options.cancel : never;
    const auto count = flags.size();

    // A file without a sample_meta row reads as all zeros.
    const auto noSettings = internSettings (Settings());
    keys.reserve (count);
    tempi.reserve (count);
    settingsOf.reserve (count);
    peaks.reserve (count);
    rowFlags.reserve (count);
    for (size_t id = 0; id < count; ++id)
    {
        keys.push_back();
        tempi.push_back (0.0);
        settingsOf.push_back (noSettings);
        peaks.push_back (0.0);
        rowFlags.push_back (peakNull);
        flags[id] |= (uint8_t) (tempoNull | keyNull);
    }

    {
        SearchIndexRowReader meta (db, std::string ("id, ") + metaColumns, "sample_meta", 0, options.helperThreads, cancel,
                                   options.rowsPerRun);
        meta.forEachRow ([&] (const SearchIndexRowReader::Value* row)
        {
            const auto id = row[0].getInt64();
            if (id < 0)
                return;

            const auto m = readMetaRow ([row] (int index) -> const SearchIndexRowReader::Value& { return row[index]; }, 1);
            if (! m.ok)
                answerable = false;

            const auto settingsCode = internSettings (m.settings);
            if ((size_t) id >= count || (flags[(size_t) id] & alive) == 0)
                return;

            const auto i = (size_t) id;
            if (! keys.set (i, m.key))
                answerable = false;
            tempi.set (i, m.tempo);
            flags[i] = (uint8_t) ((flags[i] & ~(hasMeta | tempoNull | keyNull)) | hasMeta | (m.tempoIsNull ? tempoNull : 0)
                                  | (m.key == nullInt ? keyNull : 0));
            settingsOf[i] = settingsCode;
            peaks[i] = m.peak;
            rowFlags[i] = (uint8_t) ((m.peakIsNull ? peakNull : 0) | (settingsCode == settingsNotHeld ? readMeta : 0));
        });
    }

    buildOrders ({ byKey, byTempo }, liveSlots());

    // Only the orders read it.
    loops = decltype (loops)();
}

void SearchIndexData::completeWith (SearchIndexData& rest)
{
    while (! takeInPart (rest, std::numeric_limits<size_t>::max()))
    {
    }
}

bool SearchIndexData::takeInPart (SearchIndexData& rest, size_t slotsAtOnce)
{
    constexpr int taken = lastPart + 1;
    if (rest.takeInPhase == taken)
        return true;

    jassert (rest.slotsAreIds && ! slotsAreIds && ! analysisHeld);
    constexpr auto analysisFlags = (uint8_t) (hasMeta | tempoNull | keyNull);
    constexpr auto analysisRowFlags = (uint8_t) (peakNull | readMeta);

    // The rest's file id of a slot; none for a slot made since the first
    // stage was set aside, which came with changes that are read again.
    constexpr auto none = std::numeric_limits<size_t>::max();
    auto idOf = [&rest, this] (size_t slot) -> size_t
    {
        const auto id = fileIds[slot];
        return slot < rest.slotsAtSplit && id >= 0 && (size_t) id < rest.flags.size() ? (size_t) id : none;
    };

    auto& phase = rest.takeInPhase;
    auto& next = rest.takeInNext;
    // Slots made meanwhile get their values in the last part: a part takes
    // the slots there are when it runs.
    const auto count = fileIds.size();
    const auto until = slotsAtOnce >= count - std::min (next, count) ? count : next + slotsAtOnce;

    // Nothing read until the last part makes the analysis values held: a
    // part leaves every answer as it was.
    auto fillColumn = [&] (auto&& begin, auto&& fill, auto&& done)
    {
        if (next == 0)
            begin();
        for (; next < until; ++next)
            fill (next, idOf (next));
        if (next < count)
            return;
        done();
        rest.takenSlots[(size_t) phase] = count;
        ++phase;
        next = 0;
    };

    switch (phase)
    {
        case 0:
            fillColumn ([&] { keys = decltype (keys)(); keys.reserve (count); },
                        [&] (size_t slot, size_t id) { keys.push_back(); if (id != none) keys.set (slot, rest.keys[id]); },
                        [&] { rest.keys = decltype (rest.keys)(); });
            return false;
        case 1:
            fillColumn ([&] { tempi = NumberColumn(); tempi.reserve (count); },
                        [&] (size_t, size_t id) { tempi.push_back (id != none ? rest.tempi[id] : 0.0); },
                        [&] { rest.tempi = NumberColumn(); });
            return false;
        case 2:
            fillColumn ([&] { releaseStorage (settingsOf); settingsOf.reserve (count); },
                        [&] (size_t, size_t id) { settingsOf.push_back (id != none ? rest.settingsOf[id] : settingsNotHeld); },
                        [&] { releaseStorage (rest.settingsOf); });
            return false;
        case 3:
            fillColumn ([&] { releaseStorage (peaks); peaks.reserve (count); },
                        [&] (size_t, size_t id) { peaks.push_back (id != none ? rest.peaks[id] : 0.0); },
                        [&] { releaseStorage (rest.peaks); });
            return false;
        case 4:
            fillColumn ([] {},
                        [&] (size_t slot, size_t id)
                        {
                            const auto f = id != none ? rest.flags[id] : (uint8_t) (tempoNull | keyNull);
                            const auto r = id != none ? rest.rowFlags[id] : (uint8_t) (peakNull | readMeta);
                            flags[slot] = (uint8_t) ((flags[slot] & ~analysisFlags) | (f & analysisFlags));
                            rowFlags[slot] = (uint8_t) ((rowFlags[slot] & ~analysisRowFlags) | (r & analysisRowFlags));
                        },
                        [] {});
            return false;
        case 5:
        case 6:
        {
            // The rest's orders list file ids, each a live file's, so a slot of this index.
            auto& sorted = rest.orders[(size_t) (phase == 5 ? byKey : byTempo)];
            const auto entries = sorted.size();
            const auto last = slotsAtOnce >= entries - std::min (next, entries) ? entries : next + slotsAtOnce;
            for (; next < last; ++next)
                sorted[next] = (uint32_t) slotOfFile[sorted[next]] - 1;
            if (next == entries)
            {
                ++phase;
                next = 0;
            }
            return false;
        }
        default:
            break;
    }

    // The last part: the slots made since each column was filled, then the
    // values held at once.
    for (auto slot = rest.takenSlots[0]; slot < count; ++slot)
        keys.push_back();
    for (auto slot = rest.takenSlots[1]; slot < count; ++slot)
        tempi.push_back (0.0);
    for (auto slot = rest.takenSlots[2]; slot < count; ++slot)
        settingsOf.push_back (settingsNotHeld);
    for (auto slot = rest.takenSlots[3]; slot < count; ++slot)
        peaks.push_back (0.0);
    for (auto slot = rest.takenSlots[4]; slot < count; ++slot)
    {
        flags[slot] = (uint8_t) ((flags[slot] & ~analysisFlags) | tempoNull | keyNull);
        rowFlags[slot] = (uint8_t) ((rowFlags[slot] & ~analysisRowFlags) | peakNull | readMeta);
    }

    std::swap (settingsTable, rest.settingsTable);
    std::swap (settingsCodes, rest.settingsCodes);
    std::swap (lastSettingsKey, rest.lastSettingsKey);
    std::swap (lastSettingsCode, rest.lastSettingsCode);
    std::swap (lastSettingsHeld, rest.lastSettingsHeld);

    for (const auto order : { byKey, byTempo })
    {
        std::swap (orders[(size_t) order], rest.orders[(size_t) order]);
        pendingInOrder[(size_t) order].clear();
    }

    answerable = answerable && rest.answerable;
    analysisHeld = true;
    phase = taken;
    return true;
}

void SearchIndexData::checkRowsAlike (SQLite::Database& db, const std::vector<int>& fileIds)
{
    SQLite::Statement rows (db, std::string ("SELECT ") + rowColumns + " FROM file_tags WHERE file_id = ? ORDER BY id");

    for (const auto fileId : fileIds)
    {
        rows.reset();
        rows.bind (1, fileId);

        std::vector<std::string> first;
        while (rows.executeStep())
        {
            std::vector<std::string> values;
            // Every column but the tag, each as its type and bytes.
            for (int i = 1; i < rows.getColumnCount(); ++i)
            {
                const auto column = rows.getColumn (i);
                values.push_back (std::to_string (column.getType()) + ":" + column.getString());
            }

            if (first.empty())
                first = std::move (values);
            else if (values != first)
                answerable = false;
        }
    }
}

void SearchIndexData::refresh (IndexRefreshReads& reads, const std::vector<int>& changedFileIds)
{
    auto& files = reads.files();
    auto& meta = reads.meta();
    auto& rows = reads.rows();

    // A statement left on a row would hold the connection's snapshot.
    struct ResetAfter
    {
        IndexRefreshReads& reads;
        ~ResetAfter() { reads.resetAll(); }
    } const resetAfter { reads };

    for (const auto fileId : changedFileIds)
    {
        if (fileId < 0 || fileId > largestFileId)
        {
            answerable = false;
            continue;
        }

        FileValues v;
        bool anyRow = false;
        rows.reset();
        rows.bind (1, fileId);

        while (rows.executeStep())
        {
            int32_t tag = nullInt;
            bool ok = readInt (rows.getColumn (0), tag);
            v.tags.push_back (tag);

            if (anyRow)
                continue;

            anyRow = true;
            bool isNull = false;
            v.name = rows.getColumn (1).getString();
            const auto folder = rows.getColumn (8);
            v.folderText = internFolder (folder.getText(), (size_t) folder.getBytes());
            ok = ok && rows.getColumn (1).getType() == SQLITE_TEXT;
            ok = ok && readInt (rows.getColumn (2), v.sourceId) && readInt (rows.getColumn (3), v.folderId);
            ok = ok && readNumber (rows.getColumn (4), v.length, isNull);
            v.flags |= isNull ? lengthNull : 0;
            ok = ok && readInt (rows.getColumn (5), v.loop);
            v.flags |= v.loop == nullInt ? loopNull : 0;
            ok = ok && readNumber (rows.getColumn (6), v.size, isNull);
            v.flags |= isNull ? sizeNull : 0;
            ok = ok && readNumber (rows.getColumn (7), v.date, isNull);
            v.flags |= isNull ? dateNull : 0;

            if (! ok)
                answerable = false;
        }

        const bool known = (size_t) fileId < slotOfFile.size() && slotOfFile[(size_t) fileId] > 0;

        if (! anyRow)
        {
            if (known)
            {
                const auto slot = (uint32_t) slotOfFile[(size_t) fileId] - 1;
                if ((flags[slot] & alive) != 0)
                {
                    flags[slot] &= (uint8_t) ~alive;
                    --liveFiles;
                    markChanged (slot);
                }
            }
            continue;
        }

        files.reset();
        files.bind (1, fileId);
        if (files.executeStep())
        {
            if (! readInt (files.getColumn (0), v.status))
                answerable = false;

            const auto hash = files.getColumn (1);
            if (hash.getType() == SQLITE_TEXT)
            {
                const auto text = hash.getString();
                if (! text.empty())
                {
                    v.hashKind = parseCanonicalHash (text, v.hashValue) ? 1 : 2;
                    if (v.hashKind == 2)
                        v.hashValue = otherHashes.emplace (text, otherHashes.size()).first->second;
                }
            }
            else if (hash.getType() != SQLITE_NULL)
            {
                answerable = false;
            }

            if (v.hashKind == 2 || holdsText (files.getColumn (2)) || holdsText (files.getColumn (3)))
                v.rowFlags |= readFiles;
        }

        meta.reset();
        meta.bind (1, fileId);
        if (meta.executeStep())
        {
            const auto m = readMetaRow ([&meta] (int index) { return meta.getColumn (index); }, 0);
            if (! m.ok)
                answerable = false;

            v.key = m.key;
            v.tempo = m.tempo;
            v.flags |= (uint8_t) (hasMeta | (m.tempoIsNull ? tempoNull : 0) | (v.key == nullInt ? keyNull : 0));
            v.settings = internSettings (m.settings);
            v.peak = m.peak;
            v.rowFlags |= (uint8_t) ((m.peakIsNull ? peakNull : 0) | (v.settings == settingsNotHeld ? readMeta : 0));
        }
        else
        {
            v.flags |= (uint8_t) (tempoNull | keyNull);
            v.settings = internSettings (Settings());
            v.rowFlags |= peakNull;
        }

        const auto slot = slotFor (fileId);
        const auto before = placesOf (slot);
        store (slot, v);
        markMoved (slot, before);
    }
}

} // namespace vexa
