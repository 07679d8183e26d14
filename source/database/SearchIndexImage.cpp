/*
 * Keeps a search index on disk beside its database, so it can be loaded back without being built
 * again. Writing streams the columns and tables through a Writer into a part file, puts a checked
 * header in front and then moves the file into place; reading checks the header first and takes
 * everything back through a Reader in the same order. Both sides keep a running sum over the same
 * bytes, cut into the same pieces. The header's fingerprint ties the image to one state of the
 * database and can be replaced alone. What was read is handed out only after its offsets, counts
 * and codes are found to agree.
 */
#include "database/SearchIndexImage.h"

#include "database/SearchIndexHelpers.h"
#include "platform/OwnFile.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

namespace vexa
{

using namespace searchIndexHelpers;

namespace
{
    constexpr char magic[8] = { 'V', 'X', 'I', 'N', 'D', 'E', 'X', '1' };
    // The payload carries no field names, so its order and widths are the format. Raise this
    // whenever either changes: an image with any other number is refused.
    constexpr uint32_t formatVersion = 1;
    // The longest hash or folder text accepted on reading, 1,048,576 bytes.
    constexpr size_t largestText = 1 << 20;

    // Mixes bytes into a running sum, eight at a time.
    uint64_t mix (uint64_t sum, const void* data, size_t size) noexcept
    {
        // The sum depends on how the bytes are split between calls as well as on their values.
        // Twelve bytes in one call mix as one word and four single bytes, but as twelve single
        // bytes in two calls of six. The Reader must therefore ask for pieces of the same sizes as
        // the Writer wrote.
        const auto* bytes = static_cast<const unsigned char*> (data);
        size_t i = 0;
        for (; i + 8 <= size; i += 8)
        {
            uint64_t word = 0;
            // Copied rather than read through a cast pointer, since the data need not be aligned
            // for a 64-bit read.
            std::memcpy (&word, bytes + i, 8);
            sum = (sum ^ word) * 0x9E3779B97F4A7C15ull;
            sum ^= sum >> 29;
        }
        for (; i < size; ++i)
            sum = (sum ^ bytes[i]) * 0x100000001B3ull;
        return sum;
    }

    // Once a write fails, ok stays false and every later call does nothing, so callers can write a
    // whole sequence and look at ok at the end.
    struct Writer
    {
        std::FILE* file = nullptr;
        uint64_t sum = 0, bytes = 0;
        bool ok = true;

        void raw (const void* data, size_t size)
        {
            if (size == 0 || ! ok)
                return;
            ok = std::fwrite (data, 1, size, file) == size;
            sum = mix (sum, data, size);
            bytes += size;
        }

        // The width on disk is that of the argument's type, which is why callers cast counts and
        // codes. The matching read must name a type of the same size.
        template <typename T>
        void value (T v)
        {
            static_assert (std::is_trivially_copyable_v<T>);
            raw (&v, sizeof (v));
        }

        template <typename Container>
        void items (const Container& c)
        {
            value ((uint64_t) c.size());
            raw (c.data(), c.size() * sizeof (c[0]));
        }

        void flag (bool b) { value ((uint8_t) (b ? 1 : 0)); }
    };

    // The counterpart of Writer. left starts at the payload size and shrinks with each read, so
    // nothing is read past the payload, and after one failure all later reads fail too.
    struct Reader
    {
        std::FILE* file = nullptr;
        uint64_t sum = 0, left = 0;
        bool ok = true;

        bool raw (void* data, size_t size)
        {
            if (size == 0 || ! ok)
                return ok;
            ok = size <= left && std::fread (data, 1, size, file) == size;
            if (ok)
            {
                sum = mix (sum, data, size);
                left -= size;
            }
            return ok;
        }

        // After a failure the value means nothing, so ok must be checked before it is used as a
        // count or an index.
        template <typename T>
        T value()
        {
            T v {};
            raw (&v, sizeof (v));
            return v;
        }

        // A count is never trusted beyond the bytes still to come.
        template <typename Container>
        bool items (Container& c)
        {
            const auto count = value<uint64_t>();
            // Dividing what is left, instead of multiplying the count, can't overflow, and the
            // check comes before the resize so that a damaged count can't ask for huge memory.
            // With 40 bytes left and 4-byte items, a count of 10 passes and 11 fails.
            if (! ok || count > left / sizeof (c[0]))
                return ok = false;
            c.resize ((size_t) count);
            return raw (c.data(), c.size() * sizeof (c[0]));
        }

        // Read as a byte and compared, because a bool filled with a byte other than 0 or 1 would
        // be undefined behaviour.
        void flag (bool& b) { b = value<uint8_t>() != 0; }

        bool text (std::string& s)
        {
            const auto count = value<uint64_t>();
            if (! ok || count > largestText || count > left)
                return ok = false;
            s.resize ((size_t) count);
            return raw (s.data(), s.size());
        }
    };

    // Written and read as one block of memory. It counts neither in payloadBytes nor in sum, which
    // lets the fingerprint change without touching the payload. The fingerprint may fill all 256
    // bytes and has no terminator: fingerprintBytes gives its length.
    struct Header
    {
        char magic[8];
        uint32_t version;
        uint32_t fingerprintBytes;
        char fingerprint[256];
        uint64_t payloadBytes;
        uint64_t sum;
    };

    // Also true when there is no file, so a caller that needs one must check for it separately.
    // Links are refused because opening one would reach the file it points to.
    bool isOurs (const juce::File& file)
    {
        return OwnFile::isAbsentOrRegular (file) && ! file.isSymbolicLink();
    }

    struct FileCloser
    {
        void operator() (std::FILE* f) const { std::fclose (f); }
    };
}

// The per-file columns and the arrays beside them, in the one order both
// directions take them.
template <typename Io, typename Data>
void SearchIndexImage::columnsThrough (Io& io, Data& d)
{
    // Both directions run this same list, so a column added here is both written and read; it also
    // needs its length checked in holdsTogether. The braced lists group columns of one type, as
    // the loops require, not by meaning.
    io.items (d.fileIds);
    io.items (d.flags);
    for (auto* column : { &d.statuses, &d.sourceIds, &d.keys })
        io.items (column->values);
    io.items (d.loops.values);
    io.items (d.folderIds);
    io.items (d.dates);
    // Each of these columns holds its values either as ints or as doubles, as wide tells. Both
    // arrays are stored, the unused one as a count of zero.
    for (auto* column : { &d.tempi, &d.lengths, &d.sizes })
    {
        io.flag (column->wide);
        io.items (column->ints);
        io.items (column->doubles);
    }
    for (auto* column : { &d.hashKinds, &d.rowFlags })
        io.items (*column);
    io.items (d.hashValues);
    io.items (d.nameSignatures);
    for (auto* column : { &d.nameStarts, &d.tagStarts, &d.folderTexts })
        io.items (*column);
    for (auto* column : { &d.tagCounts, &d.settingsOf })
        io.items (*column);
    io.items (d.peaks);
    io.items (d.slotOfFile);
    io.items (d.names);
    io.items (d.upperCase);
    io.items (d.nameOwners);
    io.items (d.tagPool);
    io.items (d.tagOfCode);
}

juce::File SearchIndexImage::fileFor (const juce::File& databaseFile)
{
    // Added to the whole name instead of replacing the extension, so databases that differ only in
    // extension get separate images.
    return juce::File (databaseFile.getFullPathName() + suffix);
}

//==============================================================================
bool SearchIndexImage::write (SearchIndexData& d, const juce::File& databaseFile, const juce::String& fingerprint)
{
    // Checked before anything is written: a fingerprint that is empty or doesn't fit the header
    // would only fail after the whole payload had been written.
    if (fingerprint.isEmpty() || fingerprint.getNumBytesAsUTF8() > sizeof (Header::fingerprint))
        return false;

    return write (d, databaseFile, [&fingerprint] { return fingerprint; });
}

bool SearchIndexImage::write (SearchIndexData& d, const juce::File& databaseFile, const std::function<juce::String()>& stampOnceWritten)
{
    const auto target = fileFor (databaseFile);
    const auto part = juce::File (target.getFullPathName() + ".part");

    if (! d.isAnswerable() || ! isOurs (target) || ! isOurs (part))
        return false;

    // Every order is put right before it is stored, because reading refuses an image whose orders
    // don't list each live file exactly once.
    for (int order = 0; order < SearchIndexData::numOrders; ++order)
        d.fixOrder (order);

    // The inner block closes the part file before it is moved. The target is not touched until
    // then, so a failed write leaves the earlier image as it was.
    bool written = false;
    {
        std::unique_ptr<std::FILE, FileCloser> file (std::fopen (part.getFullPathName().toRawUTF8(), "wb"));
        if (file == nullptr)
            return false;

        // Stamped once the rest is written: until then it names no state.
        Header header {};
        std::memcpy (header.magic, magic, sizeof (magic));
        header.version = formatVersion;

        Writer w { file.get() };
        // Holds the header's place, so the payload starts at its final offset. It goes round the
        // Writer to stay out of the sum and the byte count.
        w.ok = std::fwrite (&header, sizeof (header), 1, file.get()) == 1;
        w.sum = 0;

        w.value ((int64_t) d.liveFiles);
        columnsThrough (w, d);

        w.value ((uint64_t) d.otherHashes.size());
        for (const auto& [text, id] : d.otherHashes)
        {
            w.items (text);
            w.value (id);
        }

        // The folders' texts as they were read, in code order.
        std::vector<const std::string*> folderKeys (d.folders.size(), nullptr);
        // The map is turned round into a list indexed by code, because the reader gives each
        // folder its position in the file as its code. A code without a text would shift all that
        // follow, so it fails the write.
        for (const auto& [text, code] : d.folderCodes)
            if (code < folderKeys.size())
                folderKeys[code] = &text;
        w.value ((uint64_t) folderKeys.size());
        for (const auto* key : folderKeys)
        {
            if (key == nullptr)
            {
                w.ok = false;
                break;
            }
            w.items (*key);
        }

        w.value ((uint64_t) d.settingsTable.size());
        for (const auto& s : d.settingsTable)
        {
            w.value ((uint8_t) (s.useFilters ? 1 : 0));
            for (const auto v : { s.lowPassCutoff, s.lowPassResonance, s.highPassCutoff, s.highPassResonance, s.fadeIn, s.fadeOut, s.gain })
                w.value (v);
            w.value ((int32_t) s.lowPassSlope);
            w.value ((int32_t) s.highPassSlope);
        }

        for (const auto& order : d.orders)
            w.items (order);
        w.items (d.heldRuns);

        // Asked for only after the payload is written, so the stamp can describe the database as
        // it is at that moment. An empty or overlong answer fails the write.
        const auto stamp = w.ok ? stampOnceWritten().toStdString() : std::string();
        header.payloadBytes = w.bytes;
        header.sum = w.sum;
        header.fingerprintBytes = (uint32_t) stamp.size();
        if (! stamp.empty() && stamp.size() <= sizeof (header.fingerprint))
            std::memcpy (header.fingerprint, stamp.data(), stamp.size());
        else
            w.ok = false;

        // Flushed here because the closer ignores what fclose returns, so a failure to write out
        // buffered bytes would otherwise go unseen.
        written = w.ok && std::fseek (file.get(), 0, SEEK_SET) == 0 && std::fwrite (&header, sizeof (header), 1, file.get()) == 1
               && std::fflush (file.get()) == 0;
    }

    if (written && part.moveFileTo (target))
        return true;

    part.deleteFile();
    return false;
}

// Gives an existing image a new fingerprint without rewriting its payload. The caller must know
// that the index still matches the database: only the header and the file's length are checked
// here, not the sum.
bool SearchIndexImage::restamp (const juce::File& databaseFile, const juce::String& fingerprint)
{
    const auto target = fileFor (databaseFile);
    const auto stamp = fingerprint.toStdString();
    Header header {};

    if (stamp.empty() || stamp.size() > sizeof (header.fingerprint) || ! target.existsAsFile() || ! isOurs (target))
        return false;

    std::unique_ptr<std::FILE, FileCloser> file (std::fopen (target.getFullPathName().toRawUTF8(), "r+b"));
    if (file == nullptr || std::fread (&header, sizeof (header), 1, file.get()) != 1
        || std::memcmp (header.magic, magic, sizeof (magic)) != 0 || header.version != formatVersion
        || (juce::int64) header.payloadBytes != target.getSize() - (juce::int64) sizeof (header))
        return false;

    header.fingerprintBytes = (uint32_t) stamp.size();
    // Cleared first, so that a shorter stamp leaves no tail of the longer one before it.
    std::memset (header.fingerprint, 0, sizeof (header.fingerprint));
    std::memcpy (header.fingerprint, stamp.data(), stamp.size());

    return std::fseek (file.get(), 0, SEEK_SET) == 0 && std::fwrite (&header, sizeof (header), 1, file.get()) == 1
           && std::fflush (file.get()) == 0;
}

//==============================================================================
std::unique_ptr<SearchIndexData> SearchIndexImage::read (const juce::File& databaseFile, const juce::String& fingerprint,
                                                         size_t settingsLimit, juce::String& why)
{
    const auto source = fileFor (databaseFile);
    // Stays empty when there is simply no image, so the caller can tell that from one that was
    // refused.
    why = {};

    if (! source.existsAsFile())
        return nullptr;

    if (! isOurs (source))
    {
        why = "is not a regular file";
        return nullptr;
    }

    std::unique_ptr<std::FILE, FileCloser> file (std::fopen (source.getFullPathName().toRawUTF8(), "rb"));
    if (file == nullptr)
    {
        why = "can't be read";
        return nullptr;
    }

    Header header {};
    const auto stamp = fingerprint.toStdString();
    if (std::fread (&header, sizeof (header), 1, file.get()) != 1 || std::memcmp (header.magic, magic, sizeof (magic)) != 0
        || header.version != formatVersion)
    {
        why = "is not an index of this version";
        return nullptr;
    }

    if (stamp.empty() || header.fingerprintBytes != stamp.size() || std::memcmp (header.fingerprint, stamp.data(), stamp.size()) != 0)
    {
        why = "is stale: the database changed since it was kept";
        return nullptr;
    }

    // A header of 288 bytes in a file of 1,288 must state a payload of 1,000.
    if ((juce::int64) header.payloadBytes != source.getSize() - (juce::int64) sizeof (header))
    {
        why = "is cut short or too long";
        return nullptr;
    }

    auto data = std::make_unique<SearchIndexData> (settingsLimit);
    auto& d = *data;
    Reader r { file.get(), 0, header.payloadBytes };

    const auto liveFiles = r.value<int64_t>();
    columnsThrough (r, d);

    bool unique = true;
    const auto numHashes = r.value<uint64_t>();
    std::vector<bool> hashIdsSeen;
    for (uint64_t i = 0; r.ok && i < numHashes; ++i)
    {
        std::string text;
        r.text (text);
        const auto id = r.value<uint64_t>();
        // Ids must be below the number of hashes and, being all different, use each number once.
        // The last test keeps hashIdsSeen from growing on a false count: each entry still to come
        // takes at least one byte, so at i = 0 with 32 bytes left an id of 33 is refused.
        if (! r.ok || id >= numHashes || id >= r.left + i + 1)
        {
            unique = false;
            break;
        }
        if (hashIdsSeen.size() <= id)
            hashIdsSeen.resize ((size_t) id + 1, false);
        unique = unique && ! hashIdsSeen[(size_t) id] && d.otherHashes.emplace (std::move (text), id).second;
        hashIdsSeen[(size_t) id] = true;
    }

    const auto numFolders = r.value<uint64_t>();
    for (uint64_t i = 0; r.ok && i < numFolders; ++i)
    {
        std::string text;
        r.text (text);
        if (! r.ok)
            break;
        // The display text is made before the key is moved into the map, which leaves text
        // unspecified.
        d.folders.push_back (juce::String::fromUTF8 (text.c_str()));
        unique = unique && d.folderCodes.emplace (std::move (text), (uint32_t) i).second;
    }

    const auto numSettings = r.value<uint64_t>();
    // The bound on i keeps the 16-bit code from wrapping. A larger table is cut off here and
    // refused afterwards, when numSettings differs from the entries held.
    for (uint64_t i = 0; r.ok && i < numSettings && i <= settingsNotHeld; ++i)
    {
        SearchIndexData::Settings s;
        s.useFilters = r.value<uint8_t>() != 0;
        for (auto* v : { &s.lowPassCutoff, &s.lowPassResonance, &s.highPassCutoff, &s.highPassResonance, &s.fadeIn, &s.fadeOut, &s.gain })
            *v = r.value<double>();
        s.lowPassSlope = r.value<int32_t>();
        s.highPassSlope = r.value<int32_t>();
        d.settingsTable.push_back (s);
        unique = unique && d.settingsCodes.emplace (SearchIndexData::settingsKey (s), (uint16_t) i).second;
    }

    for (auto& order : d.orders)
        r.items (order);
    r.items (d.heldRuns);

    // Bytes left over are refused as well as missing ones, since either means that the two sides
    // disagree on the layout.
    if (! r.ok || r.left != 0 || r.sum != header.sum)
    {
        why = "is damaged: it does not read back as it was written";
        return nullptr;
    }

    // The maps from value to code are rebuilt instead of stored; a value found twice would leave
    // one of its codes out of reach.
    for (size_t code = 0; unique && code < d.tagOfCode.size(); ++code)
        unique = d.tagCodes.emplace (d.tagOfCode[code], (uint16_t) code).second;

    // A negative count becomes -1, which can't equal the number of live files counted in
    // holdsTogether.
    d.liveFiles = (int) std::clamp<int64_t> (liveFiles, -1, std::numeric_limits<int>::max());
    d.answerable = true;

    if (! unique || numSettings != d.settingsTable.size() || ! holdsTogether (d, why))
    {
        if (why.isEmpty())
            why = "is damaged: its tables hold a value twice";
        return nullptr;
    }

    d.scratch.assign (d.fileIds.size(), 0);
    // The remembered folder starts as the one with code 0. The search for it can't come up empty,
    // because folder codes run from 0 and duplicates have been refused by now.
    if (! d.folders.empty())
        d.lastFolderKey = std::find_if (d.folderCodes.begin(), d.folderCodes.end(), [] (const auto& f) { return f.second == 0; })->first;
    d.lastFolderCode = 0;
    return data;
}

// Everything the searches read by an offset or a count read from the file
// points inside what it points into, so a file that passed the checksum but
// was made to lie can still do no more than give wrong answers.
bool SearchIndexImage::holdsTogether (const SearchIndexData& d, juce::String& why)
{
    const auto n = d.fileIds.size();
    auto fail = [&why] (const char* what)
    {
        why = juce::String ("is damaged: ") + what;
        return false;
    };

    if (n > (size_t) std::numeric_limits<int32_t>::max() || d.slotOfFile.size() > (size_t) largestFileId + 1)
        return fail ("too many files");

    // A slot is a file's position in all of these columns, so a single shorter one would be read
    // past its end.
    const size_t perSlot[] = { d.flags.size(), d.statuses.values.size(), d.sourceIds.values.size(), d.keys.values.size(),
                               d.loops.values.size(), d.folderIds.size(), d.dates.size(), d.hashKinds.size(), d.hashValues.size(),
                               d.nameStarts.size(), d.tagStarts.size(), d.tagCounts.size(), d.folderTexts.size(),
                               d.settingsOf.size(), d.peaks.size(), d.rowFlags.size(), d.nameSignatures.size() };
    for (const auto size : perSlot)
        if (size != n)
            return fail ("columns of different lengths");

    for (const auto* column : { &d.tempi, &d.lengths, &d.sizes })
        if ((column->wide ? column->doubles.size() : column->ints.size()) != n || (column->wide ? column->ints.size() : column->doubles.size()) != 0)
            return fail ("columns of different lengths");

    // Keeps real codes clear of the two reserved values: 65535 stands for settings not held and
    // for an unknown tag.
    if (d.settingsTable.size() > std::min<size_t> (d.settingsLimit, settingsNotHeld) || d.tagOfCode.size() >= unknownTagCode)
        return fail ("tables beyond their limits");

    size_t slotsNamed = 0;
    for (const auto entry : d.slotOfFile)
    {
        // Entries are slot + 1, with 0 for an id that has no file: file 7 in slot 0 is stored as a
        // 1 at index 7. An entry equal to n is therefore the last slot.
        if (entry < 0 || (size_t) entry > n)
            return fail ("a file id beyond the files");
        slotsNamed += entry != 0 ? 1 : 0;
    }
    if (slotsNamed != n)
        return fail ("files without their ids");

    int alive = 0;
    const auto namesSize = d.names.size();
    if (n > 0 && (namesSize == 0 || d.names.back() != '\0'))
        return fail ("names without their end");
    // One entry covers eight bytes of names, rounded up: 17 bytes need 3.
    if (d.upperCase.size() != (namesSize + 7) / 8)
        return fail ("names without their letters' case");

    for (size_t slot = 0; slot < n; ++slot)
    {
        // Each slot's id must lead back to that slot. As exactly n entries are in use, this leaves
        // no id pointing at another file's slot.
        const auto id = d.fileIds[slot];
        if (id < 0 || (size_t) id >= d.slotOfFile.size() || (size_t) d.slotOfFile[(size_t) id] != slot + 1)
            return fail ("a file under another's id");
        alive += (d.flags[slot] & SearchIndexData::alive) != 0 ? 1 : 0;
        // The tag range is added up in 64 bits so that a large start can't wrap round to a small
        // end. Only hashes of kind 2 hold an index into otherHashes, so the others' values aren't
        // limited.
        if (d.nameStarts[slot] >= namesSize || d.folderTexts[slot] >= d.folders.size()
            || (d.settingsOf[slot] >= d.settingsTable.size() && d.settingsOf[slot] != settingsNotHeld)
            || (uint64_t) d.tagStarts[slot] + d.tagCounts[slot] > d.tagPool.size() || d.hashKinds[slot] > 2
            || (d.hashKinds[slot] == 2 && d.hashValues[slot] >= d.otherHashes.size()))
            return fail ("a file pointing outside its tables");
    }
    if (alive != d.liveFiles)
        return fail ("a count of files that differs from them");

    for (const auto code : d.tagPool)
        if (code >= d.tagOfCode.size())
            return fail ("an unknown tag");

    for (size_t i = 0; i < d.nameOwners.size(); ++i)
    {
        const auto& [start, slot] = d.nameOwners[i];
        // Starts begin at 0 and strictly rise, so every offset in the names belongs to exactly one
        // entry: the last that starts at or before it.
        if (slot >= n || start >= namesSize || (i == 0 ? start != 0 : start <= d.nameOwners[i - 1].first))
            return fail ("names out of place");
    }
    if (namesSize > 0 && d.nameOwners.empty())
        return fail ("names out of place");

    // One bit for each possible run, packed 64 to an entry. The table may be empty only when there
    // are no files.
    if (! d.heldRuns.empty() && d.heldRuns.size() != ((size_t) 1 << SearchIndexData::heldRunBits) / 64)
        return fail ("a run table of another size");
    if (d.heldRuns.empty() && n > 0)
        return fail ("a run table of another size");

    std::vector<uint8_t> seen;
    for (const auto& order : d.orders)
    {
        // The right length, no slot twice and only live slots together mean that each order holds
        // every live file exactly once.
        if (order.size() != (size_t) alive)
            return fail ("an order of other files");
        seen.assign (n, 0);
        for (const auto slot : order)
        {
            if (slot >= n || seen[slot] != 0 || (d.flags[slot] & SearchIndexData::alive) == 0)
                return fail ("an order of other files");
            seen[slot] = 1;
        }
    }

    return true;
}

} // namespace vexa
