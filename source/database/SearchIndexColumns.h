#pragma once

#include "platform/PageAllocator.h"
#include "state/DownloadStatus.h"
#include "state/SearchQuery.h"

#include <juce_core/juce_core.h>

#include <SQLiteCpp/Database.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexa
{

// The search index's column store: per file (a slot) its status, source,
// folder, loop, key, tempo, length, size, date, content hash, name (folded,
// with the case of its letters beside it), relative folder, sample settings,
// peak level and tags, the files of each tag, and one order per sort column,
// kept in as few bytes as the values allow. Storing a file and describing one
// as the page query reads it live here; the pager, the evaluator and the
// loader build on it. One thread at a time.
class SearchIndexColumns
{
public:
    // Settings beyond this many different ones are read from the database.
    static constexpr size_t defaultSettingsLimit = 65535;

    explicit SearchIndexColumns (size_t settingsTableLimit = defaultSettingsLimit) : settingsLimit (settingsTableLimit) {}

    // False when the library holds what the index can't answer alike (e.g. a
    // text in a numeric column); the SQL answers then.
    bool isAnswerable() const noexcept { return answerable; }

    // False while the analysis values (key, tempo, settings, peak) and their
    // orders are still being read behind a first stage: rows then read them
    // from the database, and what filters or sorts by them is left to SQL.
    bool holdsAnalysis() const noexcept { return analysisHeld; }

    // Slots in pages of their own: a large result, freed, leaves the heap's
    // thresholds where they were (see PageAllocator).
    using SlotList = PagedVector<uint32_t>;

    // The matching files (one per content with duplicates hidden), unordered.
    // A search that selects the whole library (less, logged out, the store's
    // samples not downloaded) lists none of them: it is counted and paged
    // off the columns and their orders as they are.
    struct Result
    {
        SlotList slots;
        bool everyFile = false;
        bool lessNotDownloaded = false;
        size_t everyFileCount = 0;

        size_t size() const noexcept { return everyFile ? everyFileCount : slots.size(); }
    };

    // Whether a live slot is one of an every-file result's.
    bool inEveryFile (const Result& result, uint32_t slot) const noexcept
    {
        return (flags[slot] & alive) != 0 && ! (result.lessNotDownloaded && statuses[slot] == (int32_t) DownloadStatus::remote);
    }

    // A file's sample settings as the page query reads them.
    struct Settings
    {
        bool useFilters = false;
        double lowPassCutoff = 0.0, lowPassResonance = 0.0;
        int lowPassSlope = 0;
        double highPassCutoff = 0.0, highPassResonance = 0.0;
        int highPassSlope = 0;
        double fadeIn = 0.0, fadeOut = 0.0, gain = 0.0;
    };

    // One file of a page as the page query reads it (NULLs read as 0 or empty).
    struct Row
    {
        int fileId = 0;
        const juce::String* folder = nullptr;
        std::string name;
        int sourceId = 0;
        double length = 0.0;
        bool loop = false;
        std::optional<int64_t> fileSize;
        int64_t dateAdded = 0;
        double tempo = 0.0;
        int key = 0;
        Settings settings;                // all 0 without a sample_meta row
        std::optional<double> peakLevel;
        uint64_t hash = 0;                // its leading decimal digits
        int status = 0;
        std::vector<int> tagIds;          // in table order
        bool readFilesRow = false;        // links or hash: read them from files
        bool readMetaRow = false;         // settings, peak, key and tempo: read them from sample_meta
    };

    // False when the file isn't in the index.
    bool describe (int fileId, Row& row) const;
    // The file's library, without the rest of its row; nothing when the file isn't in the index.
    std::optional<int> sourceOf (int fileId) const noexcept;
    // How many rows describe has given (the search reads only the rows shown).
    size_t rowsDescribed() const noexcept { return described; }

    int numFiles() const noexcept { return liveFiles; }
    // The bytes its arrays hold (room reserved and never written is not held).
    size_t memoryBytes() const;

protected:
    // Keeps the columns in a file and reads them back, checking every part.
    friend class SearchIndexImage;

    enum Flag : uint8_t
    {
        alive = 1,
        hasMeta = 2,
        tempoNull = 4,
        lengthNull = 8,
        sizeNull = 16,
        dateNull = 32,
        loopNull = 64,
        keyNull = 128
    };

    // What a row needs beyond what the filters read.
    enum RowFlag : uint8_t
    {
        peakNull = 1,
        readFiles = 2,
        readMeta = 4,
        named = 8
    };

    enum Order
    {
        byName,
        byKey,
        byTempo,
        byLength,
        bySize,
        byDate,
        numOrders,
        byId = numOrders   // the file id table's own order
    };

    // One file's values as the loader read them, before they are stored.
    struct FileValues
    {
        int32_t status = std::numeric_limits<int32_t>::min();
        int32_t sourceId = std::numeric_limits<int32_t>::min(), folderId = std::numeric_limits<int32_t>::min();
        int32_t loop = std::numeric_limits<int32_t>::min(), key = std::numeric_limits<int32_t>::min();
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

    // A numeric column held as 32-bit integers while every value is one, as
    // doubles once one isn't.
    class NumberColumn
    {
    public:
        double operator[] (size_t i) const noexcept { return wide ? doubles[i] : (double) ints[i]; }
        void set (size_t i, double value);
        void push_back (double value);
        void reserve (size_t n);
        size_t bytes() const noexcept { return ints.size() * sizeof (int32_t) + doubles.size() * sizeof (double); }

    private:
        friend class SearchIndexImage;
        bool wide = false;
        PagedVector<int32_t> ints;
        PagedVector<double> doubles;
    };

    // A column of small integers (or NULL) kept in fewer bytes; set is false
    // for a value that doesn't fit.
    template <typename Narrow>
    class SmallIntColumn
    {
    public:
        static constexpr int32_t null = std::numeric_limits<int32_t>::min();

        int32_t operator[] (size_t i) const noexcept { return values[i] == nullValue ? null : (int32_t) values[i]; }
        bool set (size_t i, int32_t value) noexcept
        {
            if (value == null)
            {
                values[i] = nullValue;
                return true;
            }
            if (value <= (int32_t) nullValue || value > (int32_t) std::numeric_limits<Narrow>::max())
                return false;
            values[i] = (Narrow) value;
            return true;
        }
        void push_back() { values.push_back (nullValue); }
        void reserve (size_t n) { values.reserve (n); }
        size_t bytes() const noexcept { return values.size() * sizeof (Narrow); }

    private:
        friend class SearchIndexImage;
        static constexpr Narrow nullValue = std::numeric_limits<Narrow>::min();
        PagedVector<Narrow> values;
    };

    uint32_t slotFor (int fileId);
    size_t nameLength (uint32_t slot) const noexcept { return std::strlen (names.data() + nameStarts[slot]); }
    void store (uint32_t slot, const FileValues& values);
    uint32_t internFolder (const char* text, size_t length);
    uint16_t internSettings (const Settings& settings);
    static std::string settingsKey (const Settings& settings);
    static void settingsKeyInto (const Settings& settings, std::string& key);
    void markChanged (uint32_t slot);
    bool hasTag (uint32_t slot, int tagId) const;
    bool hasTagCode (uint32_t slot, uint16_t code) const;
    uint16_t codeOfTag (int32_t tagId);
    uint16_t findCodeOfTag (int32_t tagId) const;
    void nameInto (uint32_t slot, std::string& name) const;
    bool holdsName (uint32_t slot, const char* name, size_t length) const;

    // The candidate filter of the text search: each name's three-byte runs
    // (of its folded bytes), hashed into one word of bits per slot, and the
    // runs any name has held, hashed into a table of bits. A text of three or
    // more bytes can only be in a name whose word holds every bit of its runs,
    // and in none when one of its runs was never held. Both only ever keep
    // bits a name no longer has, so they pass too much, never too little.
    static uint64_t runsSignature (const char* text, size_t length) noexcept;
    bool anyNameMayHoldRunsOf (const std::string& foldedWord) const noexcept;
    void noteRunsOf (uint32_t slot, const std::string& foldedName);

    size_t settingsLimit = defaultSettingsLimit;
    bool answerable = true;
    bool analysisHeld = true;
    // The rest of a staged load keeps its columns by file id, not by slot:
    // it then needs no copy of the id maps.
    bool slotsAreIds = false;
    int liveFiles = 0;

    // Per slot; a file keeps its slot while the index lives. The large arrays
    // have pages of their own: reserved for every file at once, they are
    // neither copied while they grow nor trimmed by a copy afterwards.
    PagedVector<int32_t> fileIds;
    PagedVector<uint8_t> flags;
    SmallIntColumn<int16_t> statuses, sourceIds, keys;
    SmallIntColumn<int8_t> loops;
    PagedVector<int32_t> folderIds;
    PagedVector<double> dates;
    NumberColumn tempi, lengths, sizes;
    PagedVector<uint8_t> hashKinds;   // 0: none (a group of its own), 1: decimal number, 2: other text
    PagedVector<uint64_t> hashValues;
    PagedVector<uint32_t> nameStarts;
    PagedVector<uint32_t> tagStarts;
    PagedVector<uint16_t> tagCounts;
    PagedVector<uint32_t> folderTexts;
    PagedVector<uint16_t> settingsOf;
    PagedVector<double> peaks;
    PagedVector<uint8_t> rowFlags;
    PagedVector<uint64_t> nameSignatures;

    PagedVector<int32_t> slotOfFile;                      // file id -> slot + 1
    PagedString names;                                    // folded names, each followed by a 0 byte
    PagedVector<uint8_t> upperCase;                       // one bit per byte of names: an upper-case letter
    PagedVector<std::pair<uint32_t, uint32_t>> nameOwners; // (start in names, slot), by start
    PagedVector<uint16_t> tagPool;                        // tag codes, each file's in table order
    std::vector<int32_t> tagOfCode;                       // code -> tag id (or NULL)
    std::unordered_map<int32_t, uint16_t> tagCodes;
    std::unordered_map<std::string, uint64_t> otherHashes;
    std::vector<juce::String> folders;
    std::unordered_map<std::string, uint32_t> folderCodes;
    std::string lastFolderKey;
    uint32_t lastFolderCode = 0;
    std::vector<Settings> settingsTable;
    std::unordered_map<std::string, uint16_t> settingsCodes;
    std::string settingsScratch, lastSettingsKey;         // internSettings' own
    uint16_t lastSettingsCode = 0;
    bool lastSettingsHeld = false;

    std::array<PagedVector<uint32_t>, numOrders> orders;
    std::array<std::vector<uint32_t>, numOrders> pendingInOrder;

    static constexpr int heldRunBits = 21;
    PagedVector<uint64_t> heldRuns;                       // 2^heldRunBits bits, once a name is stored

    mutable PagedVector<uint8_t> scratch;
    mutable size_t described = 0;
    std::string foldedName;                               // store's own, kept for its room
};

} // namespace vexa
