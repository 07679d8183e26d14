#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace vexa
{

// Whether the bytes hold the word; an empty word is in everything.
inline bool containsBytes (const char* bytes, std::size_t length, const char* word, std::size_t wordLength)
{
#if defined(__GLIBC__)
    return wordLength == 0 || memmem (bytes, length, word, wordLength) != nullptr; // glibc's is the fastest
#else
    return std::string_view (bytes, length).find (std::string_view (word, wordLength)) != std::string_view::npos;
#endif
}

} // namespace vexa
