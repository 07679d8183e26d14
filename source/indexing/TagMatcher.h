#pragma once

#include "indexing/KeywordTrie.h"
#include "platform/MainLog.h"
#include "state/TagKeywords.h"
#include "state/TagNode.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace vexa
{

class TagsModel;

// Turns the words of a path into the tags of the model it is given: a
// byte-level keyword automaton over the model's keywords and the tags'
// exclusion patterns, compiled here once each (an invalid one is logged and
// left out), and a word splitter for the word mode. Takes up keywords the
// model gained since the last call. One thread at a time; every read of the
// model runs under the model's lock.
class TagMatcher
{
public:
    TagMatcher (TagsModel& model, MainLog& log);

    std::vector<TagNode::Ptr> getTagsForPath (const juce::String& path, const juce::String& stopFolder, bool useRegex);

    static juce::StringArray splitWords (const juce::String& text) { return TagKeywords::splitWords (text); }

    // The regular expression compiler recurses once per group and copies its
    // states once per counted repeat, so an exclusion pattern (the user's or a
    // file's text) is compiled only within these bounds.
    static constexpr size_t maxPatternLength = 256;
    static constexpr int maxPatternNesting = 8;
    static constexpr int maxPatternRepeatCount = 32;
    static constexpr int maxPatternCountedRepeats = 2;

    // Why a pattern is not compiled, or empty when it may be.
    static std::string patternProblem (const std::string& pattern);

private:
    struct Exclude
    {
        std::string pattern;
        std::regex expression;
    };

    // The tags a file's folders give it, kept for the folder last asked for:
    // a scan lists a folder's files together, and every one of them would
    // match the same folder names again.
    struct FolderHashes
    {
        juce::String folder, stopFolder;
        bool useRegex = false;
        std::uint64_t keywordChanges = 0;
        bool valid = false;
        std::vector<juce::int64> hashes;
    };

    void takeUpNewKeywords (const TagKeywords& keywords);
    const std::vector<juce::int64>& getFolderHashes (const TagKeywords& keywords, const juce::String& folder,
                                                     const juce::String& stopFolder, bool useRegex);
    std::set<juce::int64> getTagHashesForPath (const TagKeywords& keywords, const juce::String& path, const juce::String& stopFolder, bool useRegex);
    std::vector<juce::int64> matchKeywords (const TagKeywords& keywords, const juce::String& text, bool isFileName);
    std::vector<juce::int64> matchWords (const TagKeywords& keywords, const juce::String& text) const;
    bool isExcluded (juce::int64 tagHash, const std::string& lowerText) const;

    TagsModel& model;
    MainLog& log;
    KeywordTrie automaton;
    size_t keywordsTakenUp = 0;
    std::unordered_map<juce::int64, std::vector<Exclude>> excludes;
    FolderHashes lastFolder;

    JUCE_DECLARE_NON_COPYABLE (TagMatcher)
};

} // namespace vexa
