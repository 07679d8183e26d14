#pragma once

#include "state/DictionaryEntry.h"
#include "state/KeywordTrie.h"
#include "platform/MainLog.h"

#include <juce_core/juce_core.h>

#include <regex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexa
{

// Turns the words of a path into tag hashes: a keyword table (lower-case name
// to tag hash), the tags' exclusion patterns, a byte-level keyword automaton
// and a word splitter for the word mode. Owned by TagsModel, which serialises
// every call; matching may build the automaton's links, so it is not const.
class TagMatcher
{
public:
    TagMatcher();

    void addKeyword (const juce::String& keyword, juce::int64 tagHash);
    void removeKeyword (const juce::String& keyword);
    juce::int64 getTagHash (const juce::String& keyword) const;
    void clearKeywords();

    // Registers the patterns unless the hash has a list already. Each pattern
    // is compiled here, once; an invalid one is logged and left out.
    void addExcludes (juce::int64 tagHash, const juce::StringArray& patterns);
    bool hasExcludes (juce::int64 tagHash) const;

    std::vector<DictionaryEntry>& getEntries() noexcept { return entries; }
    const std::vector<DictionaryEntry>& getEntries() const noexcept { return entries; }

    std::set<juce::int64> getTagHashesForPath (const juce::String& path, const juce::String& stopFolder, bool useRegex);
    std::vector<juce::int64> matchKeywords (const juce::String& text, bool isFileName);
    std::vector<juce::int64> matchWords (const juce::String& text) const;

    static const juce::String& getKeyName (int keyIndex);

    // Splits a text into words as the word pattern finds them, single letters
    // in a row joined into one word; the words keep their case.
    static juce::StringArray splitWords (const juce::String& text);

    static constexpr int numKeyNames = 37;
    static constexpr const char* wordPattern = "(^[a-z]+|[A-Z]+(?![a-z])|[A-Z][a-z]+|[a-z]+)";
    static constexpr const char* unmatchedKeyword = "label";

private:
    struct Exclude
    {
        std::string pattern;
        std::regex expression;
    };

    bool isExcluded (juce::int64 tagHash, const std::string& lowerText) const;

    std::vector<DictionaryEntry> entries;
    std::unordered_map<std::string, juce::int64> keywords;
    std::unordered_map<juce::int64, std::vector<Exclude>> excludes;
    KeywordTrie automaton;
    juce::SharedResourcePointer<MainLog> log;

    JUCE_DECLARE_NON_COPYABLE (TagMatcher)
};

} // namespace vexa
