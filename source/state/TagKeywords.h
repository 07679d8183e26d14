#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexa
{

// The words that lead to tags: a keyword table (lower-case name to tag hash),
// each tag's exclusion patterns as written, and every keyword ever matched for,
// in the order it came. Owned by TagsModel, which serialises every call; the
// path matcher reads it under the model's lock.
class TagKeywords
{
public:
    void addKeyword (const juce::String& keyword, juce::int64 tagHash);
    void removeKeyword (const juce::String& keyword);
    juce::int64 getTagHash (const juce::String& keyword) const;
    void clearKeywords();

    // Registers the patterns unless the hash has a list already.
    void addExcludes (juce::int64 tagHash, const juce::StringArray& patterns);
    bool hasExcludes (juce::int64 tagHash) const;

    const std::unordered_map<std::string, juce::int64>& getKeywords() const noexcept { return keywords; }
    const std::unordered_map<juce::int64, juce::StringArray>& getExcludes() const noexcept { return excludes; }

    // Every keyword a path is searched for, oldest first; it only grows, so a
    // reader may take just the ones it has not seen.
    const std::vector<std::string>& getSearchedKeywords() const noexcept { return searchedKeywords; }

    // Counts every change of the keywords or the patterns, so that a reader
    // may keep what it derived from them while the count stands.
    std::uint64_t getChangeCount() const noexcept { return changeCount; }

    static const juce::String& getKeyName (int keyIndex);

    // Splits a text into words as the word pattern finds them, single letters
    // in a row joined into one word; the words keep their case.
    static juce::StringArray splitWords (const juce::String& text);

    static constexpr int numKeyNames = 37;
    static constexpr const char* wordPattern = "(^[a-z]+|[A-Z]+(?![a-z])|[A-Z][a-z]+|[a-z]+)";
    static constexpr const char* unmatchedKeyword = "label";

private:
    std::unordered_map<std::string, juce::int64> keywords;
    std::unordered_map<juce::int64, juce::StringArray> excludes;
    std::vector<std::string> searchedKeywords;
    std::uint64_t changeCount = 0;
};

} // namespace vexa
