#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace vexa
{

// The tag-name hash kept in the tag tables: h = h * 101 + c over the name's
// Unicode code points, wrapping at 64 bits ("abc" gives 999494). The SQL
// function STRINGHASH of the writer connection computes the same value, so a
// hash made in code and one made in SQL always agree. Any thread.
juce::int64 stringHash (const juce::String& text) noexcept;

// The same hash over UTF-8 bytes, decoded to code points first; a byte that
// does not start a valid UTF-8 sequence counts as one code point of its own
// value. Null text hashes as empty (0).
juce::int64 stringHash (const char* utf8, std::size_t numBytes) noexcept;

} // namespace vexa
