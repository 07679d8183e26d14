/*
 * Converts bytes to and from a text of the form "<size>.<characters>", six bits a character with
 * the lowest bits first, and holds the wrong size prefixes and small file helpers that the damage
 * checks use. Writer and reader share the alphabet and charactersFor, so the reader expects
 * exactly the length the writer produces.
 */
#include "FrameworkBase64.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace vexa::hostcheck
{

namespace
{
    constexpr const char* alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    // Rounds up to whole characters: 1 byte needs 2, 3 bytes need 4, none need 0.
    std::size_t charactersFor (std::size_t bytes) { return (bytes * 8 + 5) / 6; }
}

std::string toFrameworkBase64 (const Bytes& data)
{
    std::string text = std::to_string (data.size()) + ".";

    // Bits are taken from the lowest bit of each byte up, six at a time.
    for (std::size_t i = 0; i < charactersFor (data.size()); ++i)
    {
        int value = 0;

        for (int bit = 0; bit < 6; ++bit)
        {
            const auto index = i * 6 + (std::size_t) bit;

            if (index / 8 < data.size() && ((data[index / 8] >> (index % 8)) & 1) != 0)
                value |= 1 << bit;
        }

        // The dot is also the digit for zero, so the single byte 0x01 becomes "1.A."; only the
        // first dot ends the size.
        text += alphabet[value];
    }

    return text;
}

bool fromFrameworkBase64 (const std::string& text, Bytes& data)
{
    const auto dot = text.find ('.');

    // At most nine digits, so the sum below cannot overflow.
    if (dot == std::string::npos || dot == 0 || dot > 9)
        return false;

    std::size_t size = 0;

    for (std::size_t i = 0; i < dot; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;

        size = size * 10 + (std::size_t) (text[i] - '0');
    }

    // Checked before the allocation, so a huge size with a short text is refused without reserving
    // memory for it.
    if (text.size() - dot - 1 != charactersFor (size))
        return false;

    data.assign (size, 0);

    for (std::size_t i = 0; i < charactersFor (size); ++i)
    {
        const auto* found = std::strchr (alphabet, text[dot + 1 + i]);

        // strchr also matches the alphabet's own terminator, so a zero character in the text has
        // to be refused separately.
        if (found == nullptr || *found == 0)
            return false;

        const auto value = (int) (found - alphabet);

        for (int bit = 0; bit < 6; ++bit)
        {
            const auto index = i * 6 + (std::size_t) bit;

            // Spare bits past the last byte are ignored: "1.AD" reads as 0x01, just like "1.A.".
            if (index / 8 < size && ((value >> bit) & 1) != 0)
                data[index / 8] = (std::uint8_t) (data[index / 8] | (1u << (index % 8)));
        }
    }

    return true;
}

const std::vector<std::string> damagedSizePrefixes {
    "-1.", "-2.", "-2147483648.", "2147483647.", "4294967295.", "4294967296.", "18446744073709551615.",
    "99999999999999999999.", "1000000000.", ".", "0", "-1", "12", "0x10.", " 3.", "+5.",
};

Bytes bytesOf (const std::string& text) { return Bytes (text.begin(), text.end()); }
std::string textOf (const Bytes& bytes) { return std::string (bytes.begin(), bytes.end()); }

// A file that cannot be opened gives the same empty result as an empty file.
Bytes readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return Bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

void writeFile (const std::string& path, const Bytes& bytes)
{
    std::ofstream (path, std::ios::binary).write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
}

} // namespace vexa::hostcheck
