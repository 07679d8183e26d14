#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace vexa
{

// The 64-bit hash of a tag name that the database stores beside every tag row:
// h starts at 0 and becomes h * 101 + c for each Unicode code point c of the
// name, wrapping. The SQL function STRINGHASH must give the same value, so the
// UTF-8 form decodes to code points first (never one step per byte), or rows
// of non-ASCII tags would not relink after a factory-tag reset. Any thread.
juce::int64 tagNameHash (const juce::String& name) noexcept;
juce::int64 tagNameHashOfUtf8 (const char* utf8, size_t numBytes);

} // namespace vexa
