#include "database/SearchIndexData.h"

#include "database/SearchSql.h"
#include "state/DownloadStatus.h"
#include "state/TagNode.h"

#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace vexa
{

namespace
{
    constexpr int32_t nullInt = std::numeric_limits<int32_t>::min();
    constexpr int32_t notDownloadedStatus = DownloadStatus::remote;
    // Beyond this a file id would make the id table too large to keep.
    constexpr int64_t largestFileId = 200000000;
    // Smaller results are sorted; larger ones are read off the column's order.
    constexpr size_t sortedResultLimit = 4096;

    std::string fold (const std::string& text)
    {
        std::string folded (text);
        for (auto& c : folded)
            if (c >= 'A' && c <= 'Z')
                c = (char) (c + ('a' - 'A'));
        return folded;
    }

    // Reads an integer column as SQLite compares it; false for anything that
    // isn't a whole number fitting 32 bits.
    bool readInt (const SQLite::Column& column, int32_t& value)
    {
        switch (column.getType())
        {
            case SQLITE_NULL:
                value = nullInt;
                return true;
            case SQLITE_INTEGER:
            {
                const auto v = column.getInt64();
                if (v <= nullInt || v > std::numeric_limits<int32_t>::max())
                    return false;
                value = (int32_t) v;
                return true;
            }
            default:
                return false;
        }
    }

    // Numbers compare as SQLite compares integers and reals; text doesn't.
    bool readNumber (const SQLite::Column& column, double& value, bool& isNull)
    {
        isNull = false;
        switch (column.getType())
        {
            case SQLITE_NULL:    isNull = true; value = 0.0; return true;
            case SQLITE_INTEGER:
            {
                const auto v = column.getInt64();
                if (v > (int64_t) 1 << 53 || v < -((int64_t) 1 << 53))
                    return false;
                value = (double) v;
                return true;
            }
            case SQLITE_FLOAT:   value = column.getDouble(); return true;
            default:             return false;
        }
    }

    // A content hash written as a plain decimal number is that number;
    // anything else is told apart by its text.
    bool parseCanonicalHash (const std::string& text, uint64_t& value)
    {
        if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0'))
            return false;

        value = 0;
        for (auto c : text)
        {
            if (c < '0' || c > '9')
                return false;
            const auto digit = (uint64_t) (c - '0');
            if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
                return false;
            value = value * 10 + digit;
        }
        return true;
    }

    std::vector<int> distinctTagIds (const SearchQuery::TagList& tags)
    {
        std::set<int> ids;
        for (const auto& tag : tags)
            if (tag != nullptr)
                ids.insert (tag->getId());
        return { ids.begin(), ids.end() };
    }

    // The first place at or after `from` where the folded word starts; end when
    // there is none. Two bytes are compared sixteen places at a time.
    const char* findWord (const char* from, const char* end, const std::string& word)
    {
        const auto length = word.size();
        if ((size_t) (end - from) < length)
            return end;

        if (length == 1)
        {
            const auto* hit = static_cast<const char*> (std::memchr (from, word[0], (size_t) (end - from)));
            return hit != nullptr ? hit : end;
        }

        const char* const last = end - length;   // the last place the word could start
        const char* p = from;

       #if defined (__SSE2__)
        const auto first = _mm_set1_epi8 (word[0]);
        const auto second = _mm_set1_epi8 (word[1]);

        while (p + 16 <= last)
        {
            const auto a = _mm_cmpeq_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)), first);
            const auto b = _mm_cmpeq_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (p + 1)), second);
            auto mask = (unsigned) _mm_movemask_epi8 (_mm_and_si128 (a, b));

            while (mask != 0)
            {
                const auto* candidate = p + __builtin_ctz (mask);
                if (std::memcmp (candidate + 2, word.data() + 2, length - 2) == 0)
                    return candidate;
                mask &= mask - 1;
            }

            p += 16;
        }
       #endif

        for (; p <= last; ++p)
            if (p[0] == word[0] && p[1] == word[1] && std::memcmp (p + 2, word.data() + 2, length - 2) == 0)
                return p;

        return end;
    }

    template <typename Container, typename Value>
    bool containsSorted (const Container& sorted, Value value)
    {
        return std::binary_search (sorted.begin(), sorted.end(), value);
    }
}

//==============================================================================
struct SearchIndexData::FileValues
{
    int32_t status = nullInt;
    int32_t sourceId = nullInt, folderId = nullInt;
    int32_t loop = nullInt, key = nullInt;
    uint8_t flags = alive;
    double tempo = 0.0, length = 0.0, size = 0.0, date = 0.0;
    uint8_t hashKind = 0;
    uint64_t hashValue = 0;
    std::string name;
    std::vector<int32_t> tags;
    uint32_t folderText = 0;
    uint16_t settings = 0;
    double peak = 0.0;
    uint8_t rowFlags = 0;
};

namespace
{
    // The columns of file_tags the index reads, in this order.
    constexpr const char* rowColumns = "tag_id, file_name, source_id, folder_id, length, loop, filesize, date_added, file_path";

    // The columns of sample_meta the index reads, in this order.
    constexpr const char* metaColumns = "key, tempo, use_filters, lowpass_cutoff, lowpass_resonance, lowpass_slope, "
                                        "highpass_cutoff, highpass_resonance, highpass_slope, fade_in, fade_out, gain, peak_level";

    // The columns of files the index reads, in this order.
    constexpr const char* filesColumns = "status, hash, download_url, preview_url";

    constexpr uint16_t settingsNotHeld = 65535;

    // A text column the page shows that holds something: read from the database.
    bool holdsText (const SQLite::Column& column)
    {
        return ! column.isNull() && column.getBytes() > 0;
    }

    void appendBytes (std::string& key, const void* data, size_t size)
    {
        key.append (static_cast<const char*> (data), size);
    }
}

//==============================================================================
void SearchIndexData::NumberColumn::set (size_t i, double value)
{
    if (! wide)
    {
        if (value >= (double) std::numeric_limits<int32_t>::min() && value <= (double) std::numeric_limits<int32_t>::max()
            && value == (double) (int32_t) value)
        {
            ints[i] = (int32_t) value;
            return;
        }

        doubles.assign (ints.begin(), ints.end());
        ints = {};
        wide = true;
    }

    doubles[i] = value;
}

void SearchIndexData::NumberColumn::push_back (double value)
{
    if (wide)
        doubles.push_back (0.0);
    else
        ints.push_back (0);

    set ((wide ? doubles.size() : ints.size()) - 1, value);
}

void SearchIndexData::NumberColumn::shrink_to_fit()
{
    ints.shrink_to_fit();
    doubles.shrink_to_fit();
}

//==============================================================================
uint32_t SearchIndexData::slotFor (int fileId)
{
    if ((size_t) fileId >= slotOfFile.size())
        slotOfFile.resize ((size_t) fileId + 1, 0);

    if (slotOfFile[(size_t) fileId] > 0)
        return (uint32_t) slotOfFile[(size_t) fileId] - 1;

    const auto slot = (uint32_t) fileIds.size();
    slotOfFile[(size_t) fileId] = (int32_t) slot + 1;

    fileIds.push_back (fileId);
    flags.push_back (0);
    statuses.push_back();
    sourceIds.push_back();
    folderIds.push_back (nullInt);
    loops.push_back();
    keys.push_back();
    tempi.push_back (0.0);
    lengths.push_back (0.0);
    sizes.push_back (0.0);
    dates.push_back (0.0);
    hashKinds.push_back (0);
    hashValues.push_back (0);
    nameStarts.push_back (0);
    tagStarts.push_back (0);
    tagCounts.push_back (0);
    folderTexts.push_back (0);
    settingsOf.push_back (0);
    peaks.push_back (0.0);
    rowFlags.push_back (0);
    return slot;
}

void SearchIndexData::store (uint32_t slot, const FileValues& v)
{
    const bool wasAlive = (flags[slot] & alive) != 0;
    const bool hadName = (rowFlags[slot] & named) != 0;

    flags[slot] = v.flags;
    // Values beyond what the narrow columns hold: SQL answers.
    if (! (statuses.set (slot, v.status) && sourceIds.set (slot, v.sourceId) && loops.set (slot, v.loop)
           && keys.set (slot, v.key)))
        answerable = false;
    folderIds[slot] = v.folderId;
    tempi.set (slot, v.tempo);
    lengths.set (slot, v.length);
    sizes.set (slot, v.size);
    dates[slot] = v.date;
    hashKinds[slot] = v.hashKind;
    hashValues[slot] = v.hashValue;
    folderTexts[slot] = v.folderText;
    settingsOf[slot] = v.settings;
    peaks[slot] = v.peak;
    rowFlags[slot] = (uint8_t) (v.rowFlags | named);

    // Names end at their 0 byte; one holding a 0 byte is left to SQL.
    const auto folded = fold (v.name);
    if (folded.find ('\0') != std::string::npos)
        answerable = false;

    const bool sameName = hadName && nameLength (slot) == folded.size()
                       && std::memcmp (names.data() + nameStarts[slot], folded.data(), folded.size()) == 0;

    if (! sameName)
    {
        // The old copy can never match again: no typed word holds a 0 byte.
        if (hadName)
            std::memset (names.data() + nameStarts[slot], 0, nameLength (slot));

        nameStarts[slot] = (uint32_t) names.size();
        nameOwners.emplace_back (nameStarts[slot], slot);
        names += folded;
        names += '\0';
        upperCase.resize ((names.size() + 7) / 8, 0);
    }

    // The case of each letter, so the name reads back as stored.
    for (size_t i = 0; i < v.name.size(); ++i)
    {
        const auto bit = (size_t) nameStarts[slot] + i;
        const auto mask = (uint8_t) (1u << (bit & 7));
        if (v.name[i] >= 'A' && v.name[i] <= 'Z')
            upperCase[bit >> 3] |= mask;
        else
            upperCase[bit >> 3] &= (uint8_t) ~mask;
    }

    bool sameTags = tagCounts[slot] == v.tags.size();
    for (size_t i = 0; sameTags && i < v.tags.size(); ++i)
        sameTags = tagOfCode[tagPool[tagStarts[slot] + i]] == v.tags[i];

    if (! sameTags)
    {
        for (auto tag : v.tags)
            if (tag != nullInt && ! hasTag (slot, tag))
                filesOfTag[tag].push_back (slot);

        tagStarts[slot] = (uint32_t) tagPool.size();
        tagCounts[slot] = (uint16_t) std::min<size_t> (v.tags.size(), std::numeric_limits<uint16_t>::max());
        for (size_t i = 0; i < tagCounts[slot]; ++i)
            tagPool.push_back (codeOfTag (v.tags[i]));
    }

    if (! wasAlive)
        ++liveFiles;
}

void SearchIndexData::markChanged (uint32_t slot)
{
    for (auto& pending : pendingInOrder)
        pending.push_back (slot);
}

bool SearchIndexData::hasTag (uint32_t slot, int tagId) const
{
    return hasTagCode (slot, findCodeOfTag (tagId));
}

bool SearchIndexData::hasTagCode (uint32_t slot, uint16_t code) const
{
    const auto* first = tagPool.data() + tagStarts[slot];
    return std::find (first, first + tagCounts[slot], code) != first + tagCounts[slot];
}

namespace
{
    // No file holds this code: it stands for a tag the index hasn't seen.
    constexpr uint16_t unknownTagCode = std::numeric_limits<uint16_t>::max();
}

// Tag ids are kept as 16-bit codes; a library with more different tags than
// that is left to SQL.
uint16_t SearchIndexData::codeOfTag (int32_t tagId)
{
    const auto found = tagCodes.find (tagId);
    if (found != tagCodes.end())
        return found->second;

    if (tagOfCode.size() >= unknownTagCode)
    {
        answerable = false;
        return unknownTagCode;
    }

    const auto code = (uint16_t) tagOfCode.size();
    tagOfCode.push_back (tagId);
    tagCodes.emplace (tagId, code);
    return code;
}

uint16_t SearchIndexData::findCodeOfTag (int32_t tagId) const
{
    const auto found = tagCodes.find (tagId);
    return found != tagCodes.end() ? found->second : unknownTagCode;
}

bool SearchIndexData::holdsName (uint32_t slot, const std::string& name) const
{
    const auto start = (size_t) nameStarts[slot];
    if (nameLength (slot) != name.size())
        return false;

    for (size_t i = 0; i < name.size(); ++i)
    {
        const auto bit = start + i;
        const bool upper = (upperCase[bit >> 3] & (1u << (bit & 7))) != 0;
        const auto c = names[start + i];
        if ((upper ? (char) (c - ('a' - 'A')) : c) != name[i])
            return false;
    }

    return true;
}

std::string SearchIndexData::nameOf (uint32_t slot) const
{
    const auto start = (size_t) nameStarts[slot];
    std::string name (names.data() + start);

    for (size_t i = 0; i < name.size(); ++i)
    {
        const auto bit = start + i;
        if ((upperCase[bit >> 3] & (1u << (bit & 7))) != 0)
            name[i] = (char) (name[i] - ('a' - 'A'));
    }

    return name;
}

bool SearchIndexData::describe (int fileId, Row& row) const
{
    if (fileId < 0 || (size_t) fileId >= slotOfFile.size() || slotOfFile[(size_t) fileId] == 0)
        return false;

    const auto slot = (uint32_t) slotOfFile[(size_t) fileId] - 1;
    const auto f = flags[slot];
    const auto r = rowFlags[slot];

    if ((f & alive) == 0)
        return false;

    // Integers and reals as SQLite turns them into the integers read.
    auto asInt64 = [] (double value) -> int64_t
    {
        if (value >= 9223372036854775807.0)
            return std::numeric_limits<int64_t>::max();
        if (value <= -9223372036854775808.0)
            return std::numeric_limits<int64_t>::min();
        return (int64_t) value;
    };
    auto orZero = [] (int32_t value) { return value == nullInt ? 0 : (int) value; };

    row.fileId = fileId;
    row.folder = &folders[folderTexts[slot]];
    row.name = nameOf (slot);
    row.sourceId = orZero (sourceIds[slot]);
    row.length = (f & lengthNull) != 0 ? 0.0 : lengths[slot];
    row.loop = orZero (loops[slot]) != 0;
    row.fileSize.reset();
    if ((f & sizeNull) == 0)
        row.fileSize = asInt64 (sizes[slot]);
    row.dateAdded = (f & dateNull) != 0 ? 0 : asInt64 (dates[slot]);
    row.tempo = (f & tempoNull) != 0 ? 0.0 : tempi[slot];
    row.key = orZero (keys[slot]);
    row.status = orZero (statuses[slot]);
    row.hash = hashKinds[slot] == 1 ? hashValues[slot] : 0;
    row.readFilesRow = (r & readFiles) != 0;
    row.readMetaRow = (r & readMeta) != 0;
    row.settings = settingsOf[slot] == settingsNotHeld ? Settings() : settingsTable[settingsOf[slot]];
    row.peakLevel.reset();
    if ((r & peakNull) == 0)
        row.peakLevel = peaks[slot];

    const auto* tags = tagPool.data() + tagStarts[slot];
    row.tagIds.clear();
    for (uint16_t i = 0; i < tagCounts[slot]; ++i)
        if (const auto tag = tagOfCode[tags[i]]; tag != nullInt)
            row.tagIds.push_back (tag);

    return true;
}

uint32_t SearchIndexData::internFolder (const char* text, size_t length)
{
    // A file's rows come together and share their folder.
    if (! folders.empty() && lastFolderKey.size() == length && std::memcmp (lastFolderKey.data(), text, length) == 0)
        return lastFolderCode;

    std::string key (text, length);
    lastFolderKey = key;
    const auto found = folderCodes.find (key);
    if (found != folderCodes.end())
        return lastFolderCode = found->second;

    const auto code = lastFolderCode = (uint32_t) folders.size();
    // Read as the page query reads text: up to its first 0 byte.
    folders.push_back (juce::String::fromUTF8 (key.c_str()));
    folderCodes.emplace (std::move (key), code);
    return code;
}

// Few files have settings of their own: the different ones are kept once.
uint16_t SearchIndexData::internSettings (const Settings& settings)
{
    std::string key;
    key.reserve (80);
    appendBytes (key, &settings.useFilters, sizeof (settings.useFilters));
    for (const auto* value : { &settings.lowPassCutoff, &settings.lowPassResonance, &settings.highPassCutoff,
                               &settings.highPassResonance, &settings.fadeIn, &settings.fadeOut, &settings.gain })
        appendBytes (key, value, sizeof (double));
    appendBytes (key, &settings.lowPassSlope, sizeof (int));
    appendBytes (key, &settings.highPassSlope, sizeof (int));

    const auto found = settingsCodes.find (key);
    if (found != settingsCodes.end())
        return found->second;

    if (settingsTable.size() >= std::min<size_t> (settingsLimit, settingsNotHeld))
        return settingsNotHeld;

    const auto code = (uint16_t) settingsTable.size();
    settingsTable.push_back (settings);
    settingsCodes.emplace (std::move (key), code);
    return code;
}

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

    MetaValues readMetaRow (SQLite::Statement& statement, int first)
    {
        MetaValues m;
        m.ok = readInt (statement.getColumn (first), m.key)
            && readNumber (statement.getColumn (first + 1), m.tempo, m.tempoIsNull);

        // As the page query reads them.
        auto& s = m.settings;
        s.useFilters = statement.getColumn (first + 2).getInt() != 0;
        s.lowPassCutoff = statement.getColumn (first + 3).getDouble();
        s.lowPassResonance = statement.getColumn (first + 4).getDouble();
        s.lowPassSlope = statement.getColumn (first + 5).getInt();
        s.highPassCutoff = statement.getColumn (first + 6).getDouble();
        s.highPassResonance = statement.getColumn (first + 7).getDouble();
        s.highPassSlope = statement.getColumn (first + 8).getInt();
        s.fadeIn = statement.getColumn (first + 9).getDouble();
        s.fadeOut = statement.getColumn (first + 10).getDouble();
        s.gain = statement.getColumn (first + 11).getDouble();

        const auto peak = statement.getColumn (first + 12);
        m.peakIsNull = peak.isNull();
        m.peak = m.peakIsNull ? 0.0 : peak.getDouble();
        return m;
    }
}

//==============================================================================
void SearchIndexData::load (SQLite::Database& db)
{
    *this = SearchIndexData (settingsLimit);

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

    const auto idCount = (size_t) largestId + 1;

    // What files and sample_meta hold, by file id.
    std::vector<int32_t> statusOf (idCount, nullInt);
    std::vector<uint8_t> hashKindOf (idCount, 0);
    std::vector<uint64_t> hashValueOf (idCount, 0);
    std::vector<int32_t> keyOf (idCount, nullInt);
    std::vector<double> tempoOf (idCount, 0.0);
    std::vector<uint8_t> metaFlagsOf (idCount, 0);
    std::vector<uint16_t> settingsCodeOf (idCount, 0);
    std::vector<double> peakOf (idCount, 0.0);
    std::vector<uint8_t> rowFlagsOf (idCount, peakNull);

    // A file without a sample_meta row reads as all zeros.
    const auto noSettings = internSettings (Settings());

    {
        SQLite::Statement files (db, std::string ("SELECT id, ") + filesColumns + " FROM files");
        while (files.executeStep())
        {
            const auto id = files.getColumn (0).getInt64();
            if (id < 0)
                continue;

            if (! readInt (files.getColumn (1), statusOf[(size_t) id]))
                answerable = false;

            const auto hash = files.getColumn (2);
            if (hash.getType() == SQLITE_TEXT)
            {
                const auto text = hash.getString();
                if (text.empty())
                    hashKindOf[(size_t) id] = 0;
                else if (parseCanonicalHash (text, hashValueOf[(size_t) id]))
                    hashKindOf[(size_t) id] = 1;
                else
                {
                    hashKindOf[(size_t) id] = 2;
                    hashValueOf[(size_t) id] = otherHashes.emplace (text, otherHashes.size()).first->second;
                }
            }
            else if (hash.getType() != SQLITE_NULL)
            {
                answerable = false;
            }

            if (hashKindOf[(size_t) id] == 2 || holdsText (files.getColumn (3)) || holdsText (files.getColumn (4)))
                rowFlagsOf[(size_t) id] |= readFiles;
        }
    }

    {
        SQLite::Statement meta (db, std::string ("SELECT id, ") + metaColumns + " FROM sample_meta");
        while (meta.executeStep())
        {
            const auto id = meta.getColumn (0).getInt64();
            if (id < 0)
                continue;

            const auto m = readMetaRow (meta, 1);
            if (! m.ok)
                answerable = false;

            keyOf[(size_t) id] = m.key;
            tempoOf[(size_t) id] = m.tempo;
            metaFlagsOf[(size_t) id] = (uint8_t) (hasMeta | (m.tempoIsNull ? tempoNull : 0)
                                                  | (m.key == nullInt ? keyNull : 0));
            settingsCodeOf[(size_t) id] = internSettings (m.settings);
            peakOf[(size_t) id] = m.peak;

            auto& rowFlag = rowFlagsOf[(size_t) id];
            rowFlag = (uint8_t) ((rowFlag & readFiles) | (m.peakIsNull ? peakNull : 0)
                                 | (settingsCodeOf[(size_t) id] == settingsNotHeld ? readMeta : 0));
        }
    }

    // The rows of file_tags in table order; a file's rows repeat its values.
    std::vector<std::pair<uint32_t, int32_t>> tagRows;
    {
        SQLite::Statement rows (db, std::string ("SELECT file_id, ") + rowColumns + " FROM file_tags");
        while (rows.executeStep())
        {
            const auto fileId = rows.getColumn (0).getInt();
            const bool isNew = (size_t) fileId >= slotOfFile.size() || slotOfFile[(size_t) fileId] == 0;
            const auto slot = slotFor (fileId);

            int32_t tag = nullInt;
            if (! readInt (rows.getColumn (1), tag))
                answerable = false;
            tagRows.emplace_back (slot, tag);

            FileValues v;
            bool isNull = false;
            v.name = rows.getColumn (2).getString();
            const auto folder = rows.getColumn (9);
            v.folderText = internFolder (folder.getText(), (size_t) folder.getBytes());
            bool ok = readInt (rows.getColumn (3), v.sourceId) && readInt (rows.getColumn (4), v.folderId);
            ok = ok && readNumber (rows.getColumn (5), v.length, isNull);
            v.flags |= isNull ? lengthNull : 0;
            ok = ok && readInt (rows.getColumn (6), v.loop);
            v.flags |= v.loop == nullInt ? loopNull : 0;
            ok = ok && readNumber (rows.getColumn (7), v.size, isNull);
            v.flags |= isNull ? sizeNull : 0;
            ok = ok && readNumber (rows.getColumn (8), v.date, isNull);
            v.flags |= isNull ? dateNull : 0;

            if (! ok || rows.getColumn (2).getType() != SQLITE_TEXT)
                answerable = false;

            const auto id = (size_t) fileId;
            if (isNew)
            {
                v.status = statusOf[id];
                v.hashKind = hashKindOf[id];
                v.hashValue = hashValueOf[id];
                v.key = keyOf[id];
                v.tempo = tempoOf[id];
                v.flags |= metaFlagsOf[id] != 0 ? metaFlagsOf[id] : (uint8_t) (tempoNull | keyNull);
                v.settings = metaFlagsOf[id] != 0 ? settingsCodeOf[id] : noSettings;
                v.peak = peakOf[id];
                v.rowFlags = rowFlagsOf[id];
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
                               && folderTexts[slot] == v.folderText && holdsName (slot, v.name);
                if (! same)
                    answerable = false;
            }
        }
    }

    // The tags of each file, in table order.
    std::vector<uint32_t> counts (fileIds.size(), 0);
    for (const auto& row : tagRows)
        ++counts[row.first];

    tagPool.assign (tagRows.size(), unknownTagCode);
    uint32_t start = 0;
    for (size_t slot = 0; slot < fileIds.size(); ++slot)
    {
        tagStarts[slot] = start;
        tagCounts[slot] = 0;
        start += counts[slot];
    }

    for (const auto& [slot, tag] : tagRows)
    {
        if (tagCounts[slot] == std::numeric_limits<uint16_t>::max())
        {
            answerable = false;
            continue;
        }
        tagPool[tagStarts[slot] + tagCounts[slot]++] = codeOfTag (tag);
        if (tag != nullInt)
            filesOfTag[tag].push_back (slot);
    }

    buildOrders();

    // Grown one file at a time; trimmed to what they hold.
    for (auto* v : { &fileIds, &folderIds, &slotOfFile })
        v->shrink_to_fit();
    tagPool.shrink_to_fit();
    for (auto* v : { &statuses, &sourceIds, &keys })
        v->shrink_to_fit();
    loops.shrink_to_fit();
    for (auto* v : { &flags, &hashKinds })
        v->shrink_to_fit();
    dates.shrink_to_fit();
    tempi.shrink_to_fit();
    lengths.shrink_to_fit();
    sizes.shrink_to_fit();
    for (auto* v : { &nameStarts, &tagStarts, &folderTexts })
        v->shrink_to_fit();
    settingsOf.shrink_to_fit();
    peaks.shrink_to_fit();
    rowFlags.shrink_to_fit();
    upperCase.shrink_to_fit();
    hashValues.shrink_to_fit();
    tagCounts.shrink_to_fit();
    names.shrink_to_fit();
    nameOwners.shrink_to_fit();
    for (auto& [tag, files] : filesOfTag)
        files.shrink_to_fit();
}

void SearchIndexData::refresh (SQLite::Database& db, const std::vector<int>& changedFileIds)
{
    SQLite::Statement files (db, std::string ("SELECT ") + filesColumns + " FROM files WHERE id = ?");
    SQLite::Statement meta (db, std::string ("SELECT ") + metaColumns + " FROM sample_meta WHERE id = ?");
    SQLite::Statement rows (db, std::string ("SELECT ") + rowColumns + " FROM file_tags WHERE file_id = ? ORDER BY id");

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
            const auto m = readMetaRow (meta, 0);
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
        store (slot, v);
        markChanged (slot);
    }
}

//==============================================================================
int SearchIndexData::orderOf (int sortColumn)
{
    switch (sortColumn)
    {
        case SearchQuery::sortByName:         return byName;
        case SearchQuery::sortByKey:          return byKey;
        case SearchQuery::sortByTypeAndTempo: return byTempo;
        case SearchQuery::sortByLength:       return byLength;
        case SearchQuery::sortByFileSize:     return bySize;
        case SearchQuery::sortByDateAdded:    return byDate;
        default:                              return byId;
    }
}

// The leading terms of each ordering, which keep their direction whatever the
// sort direction: missing values, negative lengths, key 0, one-shots after loops.
int64_t SearchIndexData::groupOf (int order, uint32_t slot) const
{
    const auto f = flags[slot];

    switch (order)
    {
        case byKey:    return (f & keyNull) != 0 ? 0 : (keys[slot] != 0 ? 1 : 2);
        case byTempo:  return (f & loopNull) != 0 ? std::numeric_limits<int64_t>::max() : -(int64_t) loops[slot];
        case byLength: return (f & lengthNull) != 0 ? 2 : (lengths[slot] < 0 ? 1 : 0);
        case bySize:   return (f & sizeNull) != 0 ? 1 : 0;
        case byDate:   return (f & dateNull) != 0 ? 1 : 0;
        default:       return 0;
    }
}

double SearchIndexData::valueOf (int order, uint32_t slot) const
{
    constexpr auto lowest = -std::numeric_limits<double>::infinity();

    switch (order)
    {
        case byKey:    return (flags[slot] & keyNull) != 0 ? lowest : (double) keys[slot];
        case byTempo:  return (flags[slot] & tempoNull) != 0 ? lowest : tempi[slot];
        case byLength: return lengths[slot];
        case bySize:   return sizes[slot];
        case byDate:   return dates[slot];
        default:       return 0.0;
    }
}

bool SearchIndexData::before (int order, bool ascending, uint32_t a, uint32_t b) const
{
    if (order == byName)
    {
        // Byte by byte, a name before the longer names it begins.
        const int c = std::strcmp (names.data() + nameStarts[a], names.data() + nameStarts[b]);
        if (c != 0)
            return ascending ? c < 0 : c > 0;
    }
    else if (order != byId)
    {
        const auto ga = groupOf (order, a), gb = groupOf (order, b);
        if (ga != gb)
            return ga < gb;

        const auto va = valueOf (order, a), vb = valueOf (order, b);
        if (va != vb)
            return ascending ? va < vb : va > vb;
    }

    return ascending ? fileIds[a] < fileIds[b] : fileIds[a] > fileIds[b];
}

void SearchIndexData::buildOrders()
{
    std::vector<uint32_t> live;
    live.reserve ((size_t) liveFiles);
    for (uint32_t slot = 0; slot < (uint32_t) fileIds.size(); ++slot)
        if ((flags[slot] & alive) != 0)
            live.push_back (slot);

    for (int order = 0; order < numOrders; ++order)
    {
        orders[(size_t) order] = live;
        std::sort (orders[(size_t) order].begin(), orders[(size_t) order].end(),
                   [this, order] (uint32_t a, uint32_t b) { return before (order, true, a, b); });
        pendingInOrder[(size_t) order].clear();
    }
}

// Files that changed since the order was made leave it and are merged back
// in where they now belong.
void SearchIndexData::fixOrder (int order)
{
    auto& pending = pendingInOrder[(size_t) order];
    if (pending.empty())
        return;

    scratch.assign (fileIds.size(), 0);
    std::vector<uint32_t> moved;
    for (auto slot : pending)
    {
        if (scratch[slot] == 0 && (flags[slot] & alive) != 0)
            moved.push_back (slot);
        scratch[slot] = 1;
    }

    auto& current = orders[(size_t) order];
    std::vector<uint32_t> kept;
    kept.reserve (current.size());
    for (auto slot : current)
        if (scratch[slot] == 0)
            kept.push_back (slot);

    auto less = [this, order] (uint32_t a, uint32_t b) { return before (order, true, a, b); };
    std::sort (moved.begin(), moved.end(), less);

    // A few files: each found its place by binary search, not a full merge.
    if (moved.size() <= 64)
    {
        current = std::move (kept);
        for (auto slot : moved)
            current.insert (std::upper_bound (current.begin(), current.end(), slot, less), slot);

        pending.clear();
        return;
    }

    current.clear();
    current.reserve (kept.size() + moved.size());
    std::merge (kept.begin(), kept.end(), moved.begin(), moved.end(), std::back_inserter (current), less);

    pending.clear();
}

//==============================================================================
bool SearchIndexData::canAnswer (const SearchQuery& query)
{
    if (query.recentOnly)
        return false;

    // Content groups that must carry all tags are tracked with one bit per tag.
    return ! (query.hideDuplicates && query.matchAllTags && distinctTagIds (query.tags).size() > 64);
}

bool SearchIndexData::nameContains (uint32_t slot, const std::string& word) const
{
    const auto* name = names.data() + nameStarts[slot];
    return word.empty() || memmem (name, nameLength (slot), word.data(), word.size()) != nullptr;
}

std::vector<uint32_t> SearchIndexData::slotsContaining (const std::string& word) const
{
    std::vector<uint32_t> found;
    const char* const base = names.data();
    const char* const end = base + names.size();
    const char* from = base;
    auto next = nameOwners.begin();
    auto searchFrom = next;

    while (from < end)
    {
        const auto* hit = findWord (from, end, word);
        if (hit == end)
            break;

        // Hits come in order, so the owner is looked for from the last one on.
        const auto position = (uint32_t) (hit - base);
        while (next != nameOwners.end() && next - searchFrom < 8 && next->first <= position)
            ++next;
        if (next != nameOwners.end() && next->first <= position)
            next = std::upper_bound (next, nameOwners.end(), std::make_pair (position, std::numeric_limits<uint32_t>::max()));
        auto owner = next - 1;
        searchFrom = next;
        const auto slot = owner->second;

        if ((flags[slot] & alive) != 0 && nameStarts[slot] == owner->first)
            found.push_back (slot);

        from = base + owner->first + std::strlen (base + owner->first) + 1;
    }

    return found;
}

SearchIndexData::Result SearchIndexData::evaluate (const SearchQuery& query, const std::vector<int>& favourites,
                                                   const std::vector<int>& tableSelection) const
{
    jassert (canAnswer (query));

    const auto tagIds = distinctTagIds (query.tags);
    const bool byTags = ! query.tags.empty();
    const bool allOfSeveral = query.matchAllTags && tagIds.size() >= 2;

    std::vector<int64_t> sources (query.sourceIds.begin(), query.sourceIds.end());
    std::sort (sources.begin(), sources.end());
    const bool bySource = ! sources.empty();

    std::vector<int64_t> folders;
    const bool byFolder = bySource && query.folderIds.isNotEmpty();
    if (byFolder)
    {
        for (auto id : SearchSql::parseFolderIds (query.folderIds))
            folders.push_back (id);
        std::sort (folders.begin(), folders.end());
    }

    std::vector<std::string> words;
    bool textIsATypedWord = false;
    for (const auto& word : query.textTags)
    {
        if (word == nullptr)
            continue;
        words.push_back (fold (word->getName().toStdString()));
        textIsATypedWord = textIsATypedWord || word->getName() == query.text;
    }
    if (query.text.isNotEmpty() && ! textIsATypedWord)
        words.push_back (fold (query.text.toStdString()));
    // An empty word matches every name.
    words.erase (std::remove_if (words.begin(), words.end(), [] (const std::string& w) { return w.empty(); }), words.end());

    const bool byKey = SearchSql::filtersByKey (query);
    std::vector<int32_t> wantedKeys;
    if (byKey)
    {
        for (const auto& tag : query.keyTags)
            if (tag != nullptr)
                wantedKeys.push_back (tag->getKey());
        std::sort (wantedKeys.begin(), wantedKeys.end());
    }

    std::vector<int> selected;
    const bool bySelection = query.multiSelectionOnly
                          && (! query.selectedIds.empty() || (query.tempTableName.isNotEmpty()));
    if (bySelection)
    {
        if (! query.selectedIds.empty())
            selected.assign (query.selectedIds.begin(), query.selectedIds.end());
        else
            selected = tableSelection;
        std::sort (selected.begin(), selected.end());
    }

    std::vector<int> favouriteIds;
    if (query.favouritesOnly)
    {
        favouriteIds = favourites;
        std::sort (favouriteIds.begin(), favouriteIds.end());
    }

    // Candidates: the files of the listed tags, or of the first word, or all.
    std::vector<uint32_t> candidates;
    size_t firstWordToCheck = 0;
    scratch.assign (fileIds.size(), 0);

    if (byTags)
    {
        for (auto tag : tagIds)
        {
            const auto found = filesOfTag.find (tag);
            if (found == filesOfTag.end())
                continue;

            const auto code = findCodeOfTag (tag);

            for (auto slot : found->second)
            {
                if (scratch[slot] == 0 && (flags[slot] & alive) != 0 && hasTagCode (slot, code))
                {
                    scratch[slot] = 1;
                    candidates.push_back (slot);
                }
            }
        }
        for (auto slot : candidates)
            scratch[slot] = 0;
    }
    else if (! words.empty())
    {
        candidates = slotsContaining (words.front());
        firstWordToCheck = 1;
    }
    else
    {
        candidates.reserve ((size_t) liveFiles);
        for (uint32_t slot = 0; slot < (uint32_t) fileIds.size(); ++slot)
            if ((flags[slot] & alive) != 0)
                candidates.push_back (slot);
    }

    auto matches = [&] (uint32_t slot)
    {
        if (bySource && ! containsSorted (sources, (int64_t) sourceIds[slot]))
            return false;
        if (byFolder && ! containsSorted (folders, (int64_t) folderIds[slot]))
            return false;

        if (query.notLoggedIn)
        {
            if (statuses[slot] == notDownloadedStatus)
                return false;
        }
        else if (query.notDownloadedOnly && statuses[slot] != notDownloadedStatus)
        {
            return false;
        }

        for (size_t w = firstWordToCheck; w < words.size(); ++w)
            if (! nameContains (slot, words[w]))
                return false;

        if (query.loopMode == SearchQuery::oneShotsOnly && loops[slot] != 0)
            return false;
        if (query.loopMode != SearchQuery::allSamples && query.loopMode != SearchQuery::oneShotsOnly && loops[slot] != 1)
            return false;

        if (byKey && ((flags[slot] & keyNull) != 0 || ! containsSorted (wantedKeys, keys[slot])))
            return false;

        if (bySelection && ! containsSorted (selected, fileIds[slot]))
            return false;
        if (query.favouritesOnly && ! containsSorted (favouriteIds, fileIds[slot]))
            return false;

        return true;
    };

    std::vector<uint16_t> tagCodesWanted;
    for (auto tag : tagIds)
        tagCodesWanted.push_back (findCodeOfTag (tag));

    auto tagMask = [&] (uint32_t slot)
    {
        uint64_t mask = 0;
        for (size_t t = 0; t < tagCodesWanted.size() && t < 64; ++t)
            if (hasTagCode (slot, tagCodesWanted[t]))
                mask |= (uint64_t) 1 << t;
        return mask;
    };

    Result result;
    result.slots.reserve (candidates.size());

    if (! query.hideDuplicates)
    {
        for (auto slot : candidates)
        {
            if (! matches (slot))
                continue;

            if (allOfSeveral)
            {
                bool all = true;
                for (auto code : tagCodesWanted)
                    all = all && hasTagCode (slot, code);
                if (! all)
                    continue;
            }

            result.slots.push_back (slot);
        }
        return result;
    }

    // One file per content: the lowest id of the matching files sharing a hash;
    // with all of several tags, the content must carry them between its files.
    const uint64_t allTags = tagIds.size() >= 64 ? ~(uint64_t) 0 : (((uint64_t) 1 << tagIds.size()) - 1);
    struct Group
    {
        uint32_t slot;
        uint64_t mask;
    };
    std::unordered_map<uint64_t, Group> numbered, other;

    for (auto slot : candidates)
    {
        if (! matches (slot))
            continue;

        const auto mask = allOfSeveral ? tagMask (slot) : 0;

        if (hashKinds[slot] == 0)
        {
            if (! allOfSeveral || mask == allTags)
                result.slots.push_back (slot);
            continue;
        }

        auto& groups = hashKinds[slot] == 1 ? numbered : other;
        auto [entry, isNew] = groups.try_emplace (hashValues[slot], Group { slot, mask });
        if (! isNew)
        {
            entry->second.mask |= mask;
            if (fileIds[slot] < fileIds[entry->second.slot])
                entry->second.slot = slot;
        }
    }

    for (const auto* groups : { &numbered, &other })
        for (const auto& entry : *groups)
            if (! allOfSeveral || entry.second.mask == allTags)
                result.slots.push_back (entry.second.slot);

    return result;
}

std::vector<int> SearchIndexData::page (const Result& result, const SearchQuery& query)
{
    const auto total = result.slots.size();
    const auto first = (size_t) std::max (0, query.offset);

    if (first >= total)
        return {};

    const auto wanted = query.limit < 0 ? total - first : std::min ((size_t) query.limit, total - first);
    if (wanted == 0)
        return {};

    const int order = orderOf (query.sortColumn);
    const bool ascending = query.ascending;
    std::vector<int> ids;
    ids.reserve (wanted);

    if (total <= sortedResultLimit || total * 16 <= (size_t) liveFiles)
    {
        auto slots = result.slots;
        std::partial_sort (slots.begin(), slots.begin() + (std::ptrdiff_t) (first + wanted), slots.end(),
                           [this, order, ascending] (uint32_t a, uint32_t b) { return before (order, ascending, a, b); });

        for (size_t i = first; i < first + wanted; ++i)
            ids.push_back (fileIds[slots[i]]);
        return ids;
    }

    // Brought up to date first: it uses the scratch marks itself.
    if (order != byId)
        fixOrder (order);

    scratch.assign (fileIds.size(), 0);
    for (auto slot : result.slots)
        scratch[slot] = 1;

    size_t skipped = 0;

    // By file id: the id table is that order.
    if (order == byId)
    {
        const auto numIds = slotOfFile.size();
        for (size_t i = 0; i < numIds && ids.size() < wanted; ++i)
        {
            const auto entry = slotOfFile[ascending ? i : numIds - 1 - i];
            if (entry == 0 || scratch[(size_t) entry - 1] == 0)
                continue;
            if (skipped < first)
                ++skipped;
            else
                ids.push_back (fileIds[(size_t) entry - 1]);
        }

        std::fill (scratch.begin(), scratch.end(), 0);
        return ids;
    }

    // Read off the column's order: its groups in turn, each backwards when descending.
    const auto& sorted = orders[(size_t) order];

    for (size_t groupStart = 0; groupStart < sorted.size() && ids.size() < wanted;)
    {
        const auto group = groupOf (order, sorted[groupStart]);
        const auto groupEnd = (size_t) (std::upper_bound (sorted.begin() + (std::ptrdiff_t) groupStart, sorted.end(), group,
                                                          [this, order] (int64_t g, uint32_t slot) { return g < groupOf (order, slot); })
                                        - sorted.begin());

        for (size_t i = 0; i < groupEnd - groupStart && ids.size() < wanted; ++i)
        {
            const auto slot = sorted[ascending ? groupStart + i : groupEnd - 1 - i];
            if (scratch[slot] == 0)
                continue;
            if (skipped < first)
                ++skipped;
            else
                ids.push_back (fileIds[slot]);
        }

        groupStart = groupEnd;
    }

    std::fill (scratch.begin(), scratch.end(), 0);
    return ids;
}

std::set<int> SearchIndexData::tagsOf (const Result& result) const
{
    std::vector<uint8_t> seen;
    std::set<int> others;

    for (auto slot : result.slots)
    {
        const auto* tags = tagPool.data() + tagStarts[slot];
        for (uint16_t i = 0; i < tagCounts[slot]; ++i)
        {
            const auto tag = tagOfCode[tags[i]] == nullInt ? 0 : tagOfCode[tags[i]];
            if (tag >= 0 && tag < (1 << 20))
            {
                if ((size_t) tag >= seen.size())
                    seen.resize ((size_t) tag + 1, 0);
                seen[(size_t) tag] = 1;
            }
            else
            {
                others.insert (tag);
            }
        }
    }

    for (size_t tag = 0; tag < seen.size(); ++tag)
        if (seen[tag] != 0)
            others.insert ((int) tag);

    return others;
}

std::set<int> SearchIndexData::keysOf (const Result& result) const
{
    constexpr int commonKeys = 37;
    std::array<bool, commonKeys> seen {};
    std::set<int> found;

    for (auto slot : result.slots)
    {
        const int key = (flags[slot] & keyNull) != 0 ? 0 : keys[slot];
        if (key >= 0 && key < commonKeys)
            seen[(size_t) key] = true;
        else
            found.insert (key);
    }

    for (int key = 0; key < commonKeys; ++key)
        if (seen[(size_t) key])
            found.insert (key);

    return found;
}

size_t SearchIndexData::memoryBytes() const
{
    auto bytes = [] (const auto& v) { return v.capacity() * sizeof (v[0]); };

    size_t total = bytes (fileIds) + bytes (flags) + statuses.bytes() + sourceIds.bytes() + bytes (folderIds) + loops.bytes()
                 + keys.bytes() + tempi.bytes() + lengths.bytes() + sizes.bytes() + bytes (dates) + bytes (hashKinds)
                 + bytes (hashValues) + bytes (nameStarts) + bytes (tagStarts) + bytes (tagCounts)
                 + bytes (slotOfFile) + names.capacity() + bytes (nameOwners) + bytes (tagPool) + bytes (tagOfCode) + tagCodes.size() * 32 + bytes (scratch)
                 + bytes (folderTexts) + bytes (settingsOf) + bytes (peaks) + bytes (rowFlags) + bytes (upperCase)
                 + bytes (settingsTable);

    for (const auto& [text, code] : folderCodes)
        total += 2 * text.capacity() + 96;
    total += settingsCodes.size() * 160;

    for (const auto& [tag, files] : filesOfTag)
        total += bytes (files) + 64;
    for (const auto& [text, id] : otherHashes)
        total += text.capacity() + 64;
    for (const auto& order : orders)
        total += bytes (order);
    for (const auto& pending : pendingInOrder)
        total += bytes (pending);

    return total;
}

} // namespace vexa
