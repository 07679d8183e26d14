#pragma once

#include "state/DownloadStatus.h"
#include "state/SearchQuery.h"
#include "state/TagNode.h"

#include <SQLiteCpp/Column.h>

#include <sqlite3.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

// What the search index's column store, loader, evaluator and pager share:
// how values are read from SQLite and compared, as the search SQL does.
namespace vexa::searchIndexHelpers
{
    constexpr int32_t nullInt = std::numeric_limits<int32_t>::min();
    constexpr int32_t notDownloadedStatus = DownloadStatus::remote;
    // Beyond this a file id would make the id table too large to keep.
    constexpr int64_t largestFileId = 200000000;

    inline void foldInPlace (std::string& text)
    {
        for (auto& c : text)
            if (c >= 'A' && c <= 'Z')
                c = (char) (c + ('a' - 'A'));
    }

    inline std::string fold (const std::string& text)
    {
        std::string folded (text);
        foldInPlace (folded);
        return folded;
    }

    // Reads an integer column as SQLite compares it; false for anything that
    // isn't a whole number fitting 32 bits.
    template <typename Column>
    bool readInt (const Column& column, int32_t& value)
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
    template <typename Column>
    bool readNumber (const Column& column, double& value, bool& isNull)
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
    inline bool parseCanonicalHash (const std::string& text, uint64_t& value)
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

    inline std::vector<int> distinctTagIds (const SearchQuery::TagList& tags)
    {
        std::set<int> ids;
        for (const auto& tag : tags)
            if (tag != nullptr)
                ids.insert (tag->getId());
        return { ids.begin(), ids.end() };
    }

    // The first place at or after `from` where the folded word starts; end when
    // there is none. Two bytes are compared sixteen places at a time.
    inline const char* findWord (const char* from, const char* end, const std::string& word)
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

    // The columns of file_tags the index reads, in this order.
    constexpr const char* rowColumns = "tag_id, file_name, source_id, folder_id, length, loop, filesize, date_added, file_path";

    // The columns of sample_meta the index reads, in this order.
    constexpr const char* metaColumns = "key, tempo, use_filters, lowpass_cutoff, lowpass_resonance, lowpass_slope, "
                                        "highpass_cutoff, highpass_resonance, highpass_slope, fade_in, fade_out, gain, peak_level";

    // The columns of files the index reads, in this order.
    constexpr const char* filesColumns = "status, hash, download_url, preview_url";

    constexpr uint16_t settingsNotHeld = 65535;

    // A text column the page shows that holds something: read from the database.
    template <typename Column>
    bool holdsText (const Column& column)
    {
        return ! column.isNull() && column.getBytes() > 0;
    }

    inline void appendBytes (std::string& key, const void* data, size_t size)
    {
        key.append (static_cast<const char*> (data), size);
    }

    // No file holds this code: it stands for a tag the index hasn't seen.
    constexpr uint16_t unknownTagCode = std::numeric_limits<uint16_t>::max();
} // namespace vexa::searchIndexHelpers
