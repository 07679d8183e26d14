/*
 * Holds one entry per file in parallel arrays that share a slot number, and turns a slot back into
 * a full row on request. A file id leads through slotOfFile to its slot; store writes the values
 * there, while names, tags, folders and settings go to shared pools that the slot refers to by
 * offset or code. Values the narrow forms can't hold clear answerable, which hands the answers to
 * SQL. slotFor has to run before store, and a reader checks the alive flag first, since a removed
 * file keeps its slot.
 */
#include "database/SearchIndexColumns.h"

#include "database/SearchIndexHelpers.h"
#include "state/TagNode.h"

#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace vexa
{

using namespace searchIndexHelpers;

//==============================================================================
void SearchIndexColumns::NumberColumn::set (size_t i, double value)
{
    if (! wide)
    {
        // The range is tested before the cast, as casting a double outside int32_t's range is
        // undefined. 120.0 stays an integer; 120.5, 3e9 and NaN all fail the test and widen the
        // column.
        if (value >= (double) std::numeric_limits<int32_t>::min() && value <= (double) std::numeric_limits<int32_t>::max()
            && value == (double) (int32_t) value)
        {
            ints[i] = (int32_t) value;
            return;
        }

        // Widening happens once and is never undone here: the integers are copied over at the room
        // they had reserved, then freed, so every index keeps its value.
        doubles.reserve (ints.capacity());
        doubles.assign (ints.begin(), ints.end());
        releaseStorage (ints);
        wide = true;
    }

    doubles[i] = value;
}

void SearchIndexColumns::NumberColumn::push_back (double value)
{
    // The placeholder makes index size - 1 exist before set runs. If set widens the column, the
    // placeholder is copied along and then overwritten.
    if (wide)
        doubles.push_back (0.0);
    else
        ints.push_back (0);

    set ((wide ? doubles.size() : ints.size()) - 1, value);
}

void SearchIndexColumns::NumberColumn::reserve (size_t n)
{
    ints.reserve (n);
}

//==============================================================================
uint32_t SearchIndexColumns::slotFor (int fileId)
{
    // Needs a fileId of 0 or more: a negative one would turn into a huge size. Entries hold slot +
    // 1, so the 0 that fills new room means "no slot"; file id 7 in slot 0 is stored as 1.
    if ((size_t) fileId >= slotOfFile.size())
        slotOfFile.resize ((size_t) fileId + 1, 0);

    if (slotOfFile[(size_t) fileId] > 0)
        return (uint32_t) slotOfFile[(size_t) fileId] - 1;

    // Slots are handed out in order, so each per-slot array must grow by exactly one entry below,
    // or later slots would read another file's values. The flags start at 0: the file doesn't
    // count as alive until store runs.
    const auto slot = (uint32_t) fileIds.size();
    slotOfFile[(size_t) fileId] = (int32_t) slot + 1;

    fileIds.push_back (fileId);
    flags.push_back (0);
    statuses.push_back();
    sourceIds.push_back();
    folderIds.push_back (nullInt);
    loops.push_back();
    lengths.push_back (0.0);
    sizes.push_back (0.0);
    dates.push_back (0.0);
    hashKinds.push_back (0);
    hashValues.push_back (0);
    nameStarts.push_back (0);
    tagStarts.push_back (0);
    tagCounts.push_back (0);
    folderTexts.push_back (0);
    rowFlags.push_back (0);
    // A first stage holds no analysis value, not even a placeholder.
    if (analysisHeld)
    {
        keys.push_back();
        tempi.push_back (0.0);
        settingsOf.push_back (0);
        peaks.push_back (0.0);
    }
    nameSignatures.push_back (0);
    return slot;
}

void SearchIndexColumns::store (uint32_t slot, const FileValues& v)
{
    // Both are read before the flags are overwritten. Without a name stored earlier, nameStarts
    // still holds its placeholder 0, which is the start of another file's name.
    const bool wasAlive = (flags[slot] & alive) != 0;
    const bool hadName = (rowFlags[slot] & named) != 0;

    flags[slot] = v.flags;
    // Values beyond what the narrow columns hold: SQL answers.
    if (! (statuses.set (slot, v.status) && sourceIds.set (slot, v.sourceId) && loops.set (slot, v.loop)
           && (! analysisHeld || keys.set (slot, v.key))))
        answerable = false;
    folderIds[slot] = v.folderId;
    if (analysisHeld)
    {
        tempi.set (slot, v.tempo);
        settingsOf[slot] = v.settings;
        peaks[slot] = v.peak;
    }
    lengths.set (slot, v.length);
    sizes.set (slot, v.size);
    dates[slot] = v.date;
    hashKinds[slot] = v.hashKind;
    hashValues[slot] = v.hashValue;
    folderTexts[slot] = v.folderText;
    rowFlags[slot] = (uint8_t) (v.rowFlags | named);

    // Names end at their 0 byte; one holding a 0 byte is left to SQL.
    foldedName.assign (v.name);
    foldInPlace (foldedName);
    const auto& folded = foldedName;
    if (folded.find ('\0') != std::string::npos)
        answerable = false;

    // Compared folded, so a rename that changes only the case keeps its bytes in names and just
    // has its case bits rewritten below.
    const bool sameName = hadName && nameLength (slot) == folded.size()
                       && std::memcmp (names.data() + nameStarts[slot], folded.data(), folded.size()) == 0;

    if (! sameName)
    {
        // The old copy can never match again: no typed word holds a 0 byte.
        if (hadName)
            std::memset (names.data() + nameStarts[slot], 0, nameLength (slot));

        // A new name goes to the end, which keeps nameOwners sorted by start. The old bytes and
        // their owner entry stay behind and are not reused.
        nameStarts[slot] = (uint32_t) names.size();
        nameOwners.emplace_back (nameStarts[slot], slot);
        names.append (folded.data(), folded.size());
        names += '\0';
        // One bit per byte of names, rounded up: 9 bytes take (9 + 7) / 8 = 2 bytes of bits.
        upperCase.resize ((names.size() + 7) / 8, 0);
    }

    if (! sameName)
        noteRunsOf (slot, folded);

    // The case of each letter, so the name reads back as stored.
    for (size_t i = 0; i < v.name.size(); ++i)
    {
        // Relies on folding keeping the byte count, so that byte i of both spellings matches. For
        // a name starting at 13, letter 2 has bit 15: byte 1, mask 128. Bits are cleared as well
        // as set, because a name kept in place still has those of its former spelling.
        const auto bit = (size_t) nameStarts[slot] + i;
        const auto mask = (uint8_t) (1u << (bit & 7));
        if (v.name[i] >= 'A' && v.name[i] <= 'Z')
            upperCase[bit >> 3] |= mask;
        else
            upperCase[bit >> 3] &= (uint8_t) ~mask;
    }

    // The order of the tags counts too. During the first stage v.tags is empty and so is the
    // slot's run, so nothing is written here; loadFirstStage fills the pool itself afterwards.
    bool sameTags = tagCounts[slot] == v.tags.size();
    for (size_t i = 0; sameTags && i < v.tags.size(); ++i)
        sameTags = tagOfCode[tagPool[tagStarts[slot] + i]] == v.tags[i];

    if (! sameTags)
    {
        tagStarts[slot] = (uint32_t) tagPool.size();
        tagCounts[slot] = (uint16_t) std::min<size_t> (v.tags.size(), std::numeric_limits<uint16_t>::max());
        for (size_t i = 0; i < tagCounts[slot]; ++i)
            tagPool.push_back (codeOfTag (v.tags[i]));
    }

    // Only a slot turning alive raises the count, so storing a live file again leaves it alone.
    // This expects v.flags to carry alive, as FileValues does from the start; refresh lowers the
    // count when a file loses its rows.
    if (! wasAlive)
        ++liveFiles;
}

void SearchIndexColumns::markChanged (uint32_t slot)
{
    // Every order is told, whichever value changed. A slot marked twice is listed twice.
    for (auto& pending : pendingInOrder)
        pending.push_back (slot);
}

namespace
{
    // A run's three bytes mixed so that its top bits spread well.
    inline uint64_t runHash (const char* p) noexcept
    {
        // Going through uint8_t keeps bytes from 0x80 up from being sign-extended over the other
        // two. The callers take the top bits of the product, not the low ones.
        const auto run = (uint64_t) (uint8_t) p[0] | (uint64_t) (uint8_t) p[1] << 8 | (uint64_t) (uint8_t) p[2] << 16;
        return (run + 1) * 0x9E3779B97F4A7C15ull;
    }
}

uint64_t SearchIndexColumns::runsSignature (const char* text, size_t length) noexcept
{
    // The top six bits of each hash choose one of 64 bits. A text under three bytes gives 0, which
    // asks for nothing and so rules out no name.
    uint64_t signature = 0;
    for (size_t i = 0; i + 3 <= length; ++i)
        signature |= (uint64_t) 1 << (runHash (text + i) >> 58);
    return signature;
}

bool SearchIndexColumns::anyNameMayHoldRunsOf (const std::string& word) const noexcept
{
    // No name stored yet: a word with a run can't be found, while a shorter one can't be judged by
    // runs and passes.
    if (heldRuns.empty())
        return word.size() < 3;

    for (size_t i = 0; i + 3 <= word.size(); ++i)
    {
        // "kick" is checked as "kic" and "ick". Bit 130 lies in word 130 >> 6 = 2 at position 130
        // & 63 = 2. Different runs may share a bit, so true only means "maybe".
        const auto bit = runHash (word.data() + i) >> (64 - heldRunBits);
        if ((heldRuns[bit >> 6] & ((uint64_t) 1 << (bit & 63))) == 0)
            return false;
    }
    return true;
}

void SearchIndexColumns::noteRunsOf (uint32_t slot, const std::string& name)
{
    // 2^21 bits make 32768 words, allocated with the first name.
    if (heldRuns.empty())
        heldRuns.assign (((size_t) 1 << heldRunBits) / 64, 0);

    for (size_t i = 0; i + 3 <= name.size(); ++i)
    {
        const auto bit = runHash (name.data() + i) >> (64 - heldRunBits);
        heldRuns[bit >> 6] |= (uint64_t) 1 << (bit & 63);
    }

    // Replaced rather than merged, so after a rename the slot's word describes the new name alone,
    // whereas heldRuns keeps the old runs.
    nameSignatures[slot] = runsSignature (name.data(), name.size());
}

bool SearchIndexColumns::hasTag (uint32_t slot, int tagId) const
{
    return hasTagCode (slot, findCodeOfTag (tagId));
}

bool SearchIndexColumns::hasTagCode (uint32_t slot, uint16_t code) const
{
    const auto* first = tagPool.data() + tagStarts[slot];
    return std::find (first, first + tagCounts[slot], code) != first + tagCounts[slot];
}
// Tag ids are kept as 16-bit codes; a library with more different tags than
// that is left to SQL.
uint16_t SearchIndexColumns::codeOfTag (int32_t tagId)
{
    const auto found = tagCodes.find (tagId);
    if (found != tagCodes.end())
        return found->second;

    // The code is the tag's index in tagOfCode, so stopping here keeps a real tag from ever being
    // given unknownTagCode. A NULL tag gets a code like the others.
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

uint16_t SearchIndexColumns::findCodeOfTag (int32_t tagId) const
{
    const auto found = tagCodes.find (tagId);
    return found != tagCodes.end() ? found->second : unknownTagCode;
}

bool SearchIndexColumns::holdsName (uint32_t slot, const char* name, size_t length) const
{
    const auto start = (size_t) nameStarts[slot];
    // Equal lengths also bound the loop below, which reads both texts without looking for an end.
    if (nameLength (slot) != length)
        return false;

    for (size_t i = 0; i < length; ++i)
    {
        const auto bit = start + i;
        const bool upper = (upperCase[bit >> 3] & (1u << (bit & 7))) != 0;
        const auto c = names[start + i];
        // The stored byte is folded, so a set bit restores the capital: 'k' (107) less 32 is 'K'
        // (75).
        if ((upper ? (char) (c - ('a' - 'A')) : c) != name[i])
            return false;
    }

    return true;
}

void SearchIndexColumns::nameInto (uint32_t slot, std::string& name) const
{
    const auto start = (size_t) nameStarts[slot];
    name.assign (names.data() + start);

    for (size_t i = 0; i < name.size(); ++i)
    {
        const auto bit = start + i;
        if ((upperCase[bit >> 3] & (1u << (bit & 7))) != 0)
            name[i] = (char) (name[i] - ('a' - 'A'));
    }
}

bool SearchIndexColumns::describe (int fileId, Row& row) const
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
        // Casting a double beyond int64_t is undefined, so the ends are clamped. The literal
        // rounds to 2^63 as a double, which is already one too large, hence >=.
        if (value >= 9223372036854775807.0)
            return std::numeric_limits<int64_t>::max();
        if (value <= -9223372036854775808.0)
            return std::numeric_limits<int64_t>::min();
        return (int64_t) value;
    };
    auto orZero = [] (int32_t value) { return value == nullInt ? 0 : (int) value; };

    row.fileId = fileId;
    // Points into folders and is valid only until internFolder adds another folder, which may move
    // the vector's elements.
    row.folder = &folders[folderTexts[slot]];
    // Into the row's own text: a caller describing many files reuses its room.
    nameInto (slot, row.name);
    row.sourceId = orZero (sourceIds[slot]);
    row.length = (f & lengthNull) != 0 ? 0.0 : lengths[slot];
    row.loop = orZero (loops[slot]) != 0;
    // Reset first, because a reused row may still hold the size of the file described before.
    row.fileSize.reset();
    if ((f & sizeNull) == 0)
        row.fileSize = asInt64 (sizes[slot]);
    row.dateAdded = (f & dateNull) != 0 ? 0 : asInt64 (dates[slot]);
    // analysisHeld is tested before the column is read: until the last part of takeInPart has run,
    // tempi may have no entry for this slot.
    row.tempo = (f & tempoNull) != 0 || ! analysisHeld ? 0.0 : tempi[slot];
    row.key = analysisHeld ? orZero (keys[slot]) : 0;
    row.status = orZero (statuses[slot]);
    // For kind 2 the value is just a number given out by otherHashes, so 0 is returned and
    // readFilesRow sends the caller to the files table.
    row.hash = hashKinds[slot] == 1 ? hashValues[slot] : 0;
    row.readFilesRow = (r & readFiles) != 0;
    row.readMetaRow = (r & readMeta) != 0 || ! analysisHeld;
    // settingsNotHeld is no index into the table. Zeros stand in for it, and the readMeta flag set
    // with it tells the caller to read sample_meta.
    row.settings = ! analysisHeld || settingsOf[slot] == settingsNotHeld ? Settings() : settingsTable[settingsOf[slot]];
    row.peakLevel.reset();
    if ((r & peakNull) == 0 && analysisHeld)
        row.peakLevel = peaks[slot];

    const auto* tags = tagPool.data() + tagStarts[slot];
    row.tagIds.clear();
    for (uint16_t i = 0; i < tagCounts[slot]; ++i)
        if (const auto tag = tagOfCode[tags[i]]; tag != nullInt)
            row.tagIds.push_back (tag);

    ++described;
    return true;
}

std::optional<int> SearchIndexColumns::sourceOf (int fileId) const noexcept
{
    if (fileId < 0 || (size_t) fileId >= slotOfFile.size() || slotOfFile[(size_t) fileId] == 0)
        return std::nullopt;

    const auto slot = (uint32_t) slotOfFile[(size_t) fileId] - 1;

    if ((flags[slot] & alive) == 0)
        return std::nullopt;

    // A live file with a NULL source gives 0, distinct from the empty result for a file not in the
    // index.
    return sourceIds[slot] == nullInt ? 0 : (int) sourceIds[slot];
}

uint32_t SearchIndexColumns::internFolder (const char* text, size_t length)
{
    // A file's rows come together and share their folder.
    if (! folders.empty() && lastFolderKey.size() == length && std::memcmp (lastFolderKey.data(), text, length) == 0)
        return lastFolderCode;

    std::string key (text, length);
    lastFolderKey = key;
    const auto found = folderCodes.find (key);
    if (found != folderCodes.end())
        return lastFolderCode = found->second;

    // The key keeps all bytes but the shown text ends at a 0 byte, so two folders differing only
    // after one get separate codes.
    const auto code = lastFolderCode = (uint32_t) folders.size();
    // Read as the page query reads text: up to its first 0 byte.
    folders.push_back (juce::String::fromUTF8 (key.c_str()));
    folderCodes.emplace (std::move (key), code);
    return code;
}

// Few files have settings of their own: the different ones are kept once.
void SearchIndexColumns::settingsKeyInto (const Settings& settings, std::string& key)
{
    // Fields are appended one by one, not the struct as a whole, whose padding bytes could differ
    // between equal settings. Doubles compare by their bytes, so 0.0 and -0.0 count as different.
    key.clear();
    appendBytes (key, &settings.useFilters, sizeof (settings.useFilters));
    for (const auto* value : { &settings.lowPassCutoff, &settings.lowPassResonance, &settings.highPassCutoff,
                               &settings.highPassResonance, &settings.fadeIn, &settings.fadeOut, &settings.gain })
        appendBytes (key, value, sizeof (double));
    appendBytes (key, &settings.lowPassSlope, sizeof (int));
    appendBytes (key, &settings.highPassSlope, sizeof (int));
}

std::string SearchIndexColumns::settingsKey (const Settings& settings)
{
    std::string key;
    key.reserve (80);
    settingsKeyInto (settings, key);
    return key;
}

uint16_t SearchIndexColumns::internSettings (const Settings& settings)
{
    // Files in a row mostly share their settings (the defaults): the last
    // ones are compared before the table is looked in.
    settingsKeyInto (settings, settingsScratch);
    if (lastSettingsHeld && settingsScratch == lastSettingsKey)
        return lastSettingsCode;

    uint16_t code = settingsNotHeld;
    const auto found = settingsCodes.find (settingsScratch);
    if (found != settingsCodes.end())
    {
        code = found->second;
    }
    else
    {
        // The bound keeps real codes below settingsNotHeld. With a limit of 2, the first two
        // settings get 0 and 1 and a third gets settingsNotHeld, while files sharing the first two
        // still find their codes.
        if (settingsTable.size() >= std::min<size_t> (settingsLimit, settingsNotHeld))
            return settingsNotHeld;

        code = (uint16_t) settingsTable.size();
        settingsTable.push_back (settings);
        settingsCodes.emplace (settingsScratch, code);
    }

    lastSettingsKey = settingsScratch;
    lastSettingsCode = code;
    lastSettingsHeld = true;
    return code;
}

size_t SearchIndexColumns::memoryBytes() const
{
    // sizeof doesn't evaluate v[0], so an empty array is fine.
    auto bytes = [] (const auto& v) { return v.size() * sizeof (v[0]); };

    size_t total = bytes (fileIds) + bytes (flags) + statuses.bytes() + sourceIds.bytes() + bytes (folderIds) + loops.bytes()
                 + keys.bytes() + tempi.bytes() + lengths.bytes() + sizes.bytes() + bytes (dates) + bytes (hashKinds)
                 + bytes (hashValues) + bytes (nameStarts) + bytes (tagStarts) + bytes (tagCounts)
                 + bytes (slotOfFile) + names.size() + bytes (nameOwners) + bytes (tagPool) + bytes (tagOfCode) + tagCodes.size() * 32 + bytes (scratch)
                 + bytes (folderTexts) + bytes (settingsOf) + bytes (peaks) + bytes (rowFlags) + bytes (upperCase)
                 + bytes (nameSignatures) + bytes (heldRuns)
                 + bytes (settingsTable);

    for (const auto& [text, code] : folderCodes)
        total += 2 * text.capacity() + 96;
    // The maps' entries are counted with flat amounts, so the total is an estimate.
    total += settingsCodes.size() * 160;

    for (const auto& [text, id] : otherHashes)
        total += text.capacity() + 64;
    for (const auto& order : orders)
        total += bytes (order);
    for (const auto& pending : pendingInOrder)
        total += pending.capacity() * sizeof (uint32_t);

    return total;
}

} // namespace vexa
