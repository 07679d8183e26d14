/*
 * Checks that a block of bytes is one complete stored juce::ValueTree, without building the tree.
 * Walk reads from front to back: a tree is a name, its properties and its child trees, and the
 * methods call each other for the nested parts. They share a read position and an end, and the
 * first mismatch ends the walk with false. The block passes only if the walk stops exactly at its
 * end.
 */
#include "state/TreeBytesCheck.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <limits>

namespace vexa
{

namespace
{
    // The framework's markers of a stored value.
    enum Marker : juce::uint8
    {
        // Marker bytes not listed here are accepted by value() on their length alone.
        intMarker = 1,
        trueMarker = 2,
        falseMarker = 3,
        doubleMarker = 4,
        int64Marker = 6,
        arrayMarker = 7
    };

    class Walk
    {
    public:
        Walk (const void* data, size_t size)
            : pos (static_cast<const juce::uint8*> (data)),
              end (pos + size)
        {
        }

        bool isWholeTree() { return tree (0) && pos == end; }

    private:
        // The result is unsigned, so pos must not pass end. Each method checks the length before
        // it moves pos.
        size_t left() const noexcept { return (size_t) (end - pos); }

        // A name: at least one character, then its terminating zero.
        bool name()
        {
            // The search is limited to the bytes left, so a missing terminator can't lead it past
            // the end.
            const auto* zero = static_cast<const juce::uint8*> (std::memchr (pos, 0, left()));

            if (zero == nullptr || zero == pos)
                return false;

            pos = zero + 1;
            return true;
        }

        // A count or length as the framework writes them: never negative, and
        // no more than the bytes left, since every entry takes one at least.
        bool count (int& value)
        {
            if (left() < 1)
                return false;

            // The low seven bits tell how many bytes follow, lowest first, and the top bit marks a
            // negative number. The bytes 02 2C 01 give 0x2C + 0x01 * 256 = 300, accepted only if
            // 300 bytes still follow. A single 00 is the number 0.
            const auto sizeByte = *pos++;
            const auto numBytes = (size_t) (sizeByte & 0x7f);

            if ((sizeByte & 0x80) != 0 || numBytes > 4 || numBytes > left())
                return false;

            juce::uint32 bits = 0;

            for (size_t i = 0; i < numBytes; ++i)
                bits |= (juce::uint32) pos[i] << (8 * i);

            pos += numBytes;

            if (bits > (juce::uint32) std::numeric_limits<int>::max() || (size_t) bits > left())
                return false;

            value = (int) bits;
            return true;
        }

        bool value (int depth)
        {
            int numBytes = 0;

            if (depth > TreeBytesCheck::maxDepth || ! count (numBytes))
                return false;

            // A void value is stored as length 0, without a marker.
            if (numBytes == 0)
                return true;

            // The length includes the marker byte, so an int takes 1 + 4 = 5 and a double or int64
            // takes 1 + 8 = 9. At least one byte is there to read as the marker.
            const auto* regionEnd = pos + numBytes;

            switch (*pos)
            {
                case intMarker:
                    pos = regionEnd;
                    return numBytes == 5;
                case trueMarker:
                case falseMarker:
                    pos = regionEnd;
                    return numBytes == 1;
                case doubleMarker:
                case int64Marker:
                    pos = regionEnd;
                    return numBytes == 9;
                case arrayMarker:
                {
                    // The items lie inside the array's own bytes and fill them.
                    const auto* outerEnd = end;
                    // Narrowing end makes the items' lengths count against the array alone. It
                    // must be restored on failure and success alike, or what follows the array
                    // would be measured wrongly. An array holding one true is 01 06 07 01 01 01 01
                    // 02.
                    end = regionEnd;
                    ++pos;
                    int items = 0;
                    auto ok = count (items);

                    for (int i = 0; ok && i < items; ++i)
                        ok = value (depth + 1);

                    ok = ok && pos == regionEnd;
                    end = outerEnd;
                    return ok;
                }
                default:
                    pos = regionEnd;
                    return true; // text, binary or a kind the reader skips
            }
        }

        // Trees and nested values share one depth count, which bounds the recursion. The smallest
        // tree is a one-letter name, its zero and two zero counts, four bytes in all.
        bool tree (int depth)
        {
            int numProperties = 0, numChildren = 0;

            // A property takes three bytes at least, a child four.
            if (depth > TreeBytesCheck::maxDepth || ! name() || ! count (numProperties)
                || (size_t) numProperties > left() / 2)
                return false;

            for (int i = 0; i < numProperties; ++i)
                if (! name() || ! value (depth + 1))
                    return false;

            if (! count (numChildren) || (size_t) numChildren > left() / 2)
                return false;

            for (int i = 0; i < numChildren; ++i)
                if (! tree (depth + 1))
                    return false;

            return true;
        }

        const juce::uint8* pos;
        const juce::uint8* end;
    };
}

bool TreeBytesCheck::isWholeTree (const void* data, size_t numBytes)
{
    // Null or empty input is turned down before a Walk is made.
    return data != nullptr && numBytes > 0 && Walk (data, numBytes).isWholeTree();
}

} // namespace vexa
