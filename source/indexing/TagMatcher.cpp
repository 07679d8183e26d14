/*
 * Finds the tags for a path in two ways: keywords found anywhere in a name by an automaton, or
 * whole words looked up one by one. getTagsForPath works inside the model's keyword read: it takes
 * up what is new, gathers hashes from the file name and from the folders above it, and resolves
 * them to tags. Taking up has to come first, because matching looks up the compiled exclusion
 * patterns by tag hash. The automaton, those patterns and the hashes of the last folder are state
 * that calls change.
 */
#include "indexing/TagMatcher.h"

#include "state/TagsModel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

namespace vexa
{

namespace
{
    // The standard library's default matcher backtracks, and an ambiguous
    // group ("(x|x)*y") costs it exponential time on a long name: the
    // polynomial one answers in time bounded by pattern times name. It takes
    // no back-references, so a pattern with one is refused as invalid.
   #if defined (__GLIBCXX__)
    constexpr auto patternSyntax = std::regex::ECMAScript | std::regex_constants::__polynomial;
   #else
    constexpr auto patternSyntax = std::regex::ECMAScript;
   #endif

    std::string toUtf8 (const juce::String& text)
    {
        return text.toStdString();
    }

    std::vector<juce::juce_wchar> codePoints (const juce::String& text)
    {
        std::vector<juce::juce_wchar> points;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            points.push_back (p.getAndAdvance());

        return points;
    }

    // Deliberately the low eight bits only, so accented capitals whose low byte
    // is an ASCII letter count as letters too.
    bool isLetter (juce::juce_wchar c) noexcept
    {
        // U+0142 has the low byte 0x42, an ASCII 'B', and so counts as a letter; U+00E9 has 0xE9
        // and does not.
        const auto b = (unsigned) c & 0xffu;
        return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    }

    juce::String lastPathComponent (const juce::String& path, juce::juce_wchar separator)
    {
        const auto index = path.lastIndexOfChar (separator);
        return index < 0 ? path : path.substring (index + 1);
    }

    juce::String parentPath (const juce::String& path, juce::juce_wchar separator)
    {
        const auto index = path.lastIndexOfChar (separator);

        // A path without a separator is its own parent, and so is "/" by the next case.
        // getFolderHashes relies on this to end its walk.
        if (index < 0)
            return path;

        if (index == 0)
            return juce::String::charToString (separator);

        return path.substring (0, index);
    }

    void appendUnique (std::vector<juce::int64>& list, juce::int64 value)
    {
        if (std::find (list.begin(), list.end(), value) == list.end())
            list.push_back (value);
    }
}

// Checks size only, not syntax: a malformed pattern can pass here and is then caught as a
// std::regex_error when it is compiled. The length is counted in bytes of the string, so for UTF-8
// text a character may take several.
std::string TagMatcher::patternProblem (const std::string& pattern)
{
    if (pattern.size() > maxPatternLength)
        return "longer than " + std::to_string (maxPatternLength) + " characters";

    int depth = 0, counted = 0;
    bool inClass = false;

    for (size_t i = 0; i < pattern.size(); ++i)
    {
        const auto c = pattern[i];

        if (c == '\\')
        {
            // The escaped character is skipped too, so "\(" opens no group and "\[" no class.
            ++i;
            continue;
        }

        if (inClass)
        {
            // Inside a class, brackets and braces are plain characters and count towards no limit.
            inClass = c != ']';
            continue;
        }

        // A closing bracket without an opener leaves the depth at 0; below 0 it would make room
        // for deeper groups later on.
        if (c == '[')
            inClass = true;
        else if (c == '(' && ++depth > maxPatternNesting)
            return "groups nested deeper than " + std::to_string (maxPatternNesting);
        else if (c == ')')
            depth = std::max (0, depth - 1);
        else if (c == '{')
        {
            // Each brace outside a class counts. "a{2}b{3}c{4}" is refused at its third brace, and
            // "a{2,40}" because 40 is above 32.
            if (++counted > maxPatternCountedRepeats)
                return "more than " + std::to_string (maxPatternCountedRepeats) + " counted repeats";

            // Every number in the braces; anything else makes them plain text.
            for (size_t j = i + 1; j < pattern.size() && pattern[j] != '}'; ++j)
                if (std::isdigit ((unsigned char) pattern[j]) != 0 && std::strtol (pattern.c_str() + j, nullptr, 10) > maxPatternRepeatCount)
                    return "a repeat count above " + std::to_string (maxPatternRepeatCount);
        }
    }

    return {};
}

TagMatcher::TagMatcher (TagsModel& modelToUse, MainLog& logToUse)
    : model (modelToUse),
      log (logToUse)
{
    model.readKeywords ([this] (const TagKeywords& keywords) { takeUpNewKeywords (keywords); });
}

void TagMatcher::takeUpNewKeywords (const TagKeywords& keywords)
{
    const auto& searched = keywords.getSearchedKeywords();

    // Goes on where the last call stopped, so the searched list has to keep its order and grow at
    // the end only.
    for (; keywordsTakenUp < searched.size(); ++keywordsTakenUp)
        automaton.addKeyword (searched[keywordsTakenUp]);

    // Pattern lists are only ever added, one per tag hash.
    if (excludes.size() == keywords.getExcludes().size())
        return;

    for (auto& [tagHash, patterns] : keywords.getExcludes())
    {
        if (excludes.find (tagHash) != excludes.end())
            continue;

        std::vector<Exclude> compiled;

        for (auto& pattern : patterns)
        {
            const auto text = toUtf8 (pattern);

            if (const auto problem = patternProblem (text); ! problem.empty())
            {
                log.log ("TagMatcher:: Skipping exclude pattern \"" + pattern.substring (0, 64)
                         + (pattern.length() > 64 ? "..." : "") + "\": " + juce::String (problem));
                continue;
            }

            try
            {
                compiled.push_back ({ text, std::regex (text, patternSyntax) });
            }
            catch (const std::regex_error& e)
            {
                log.log ("TagMatcher:: Skipping invalid exclude pattern \"" + pattern + "\": " + e.what());
            }
        }

        // An entry is made even when all its patterns were refused. The two sizes then agree, the
        // early return above applies again, and the refusals are not logged on the next call.
        excludes.emplace (tagHash, std::move (compiled));
    }
}

std::vector<TagNode::Ptr> TagMatcher::getTagsForPath (const juce::String& path, const juce::String& stopFolder, bool useRegex)
{
    std::vector<TagNode::Ptr> tags;

    model.readKeywords ([&] (const TagKeywords& keywords)
    {
        takeUpNewKeywords (keywords);

        // The hashes come from a set, in ascending order, so the order of the tags says nothing
        // about where in the path they were found.
        for (auto hash : getTagHashesForPath (keywords, path, stopFolder, useRegex))
        {
            if (hash == 0)
                continue;

            if (auto tag = model.getTagByHash (hash))
                tags.push_back (std::move (tag));
        }
    });

    return tags;
}

bool TagMatcher::isExcluded (juce::int64 tagHash, const std::string& lowerText) const
{
    // at() throws for a hash without an entry; matchKeywords asks hasExcludes before it calls
    // here.
    for (auto& exclude : excludes.at (tagHash))
    {
        try
        {
            if (std::regex_search (lowerText, exclude.expression))
                return true;
        }
        catch (const std::regex_error&)
        {
            // A pattern too complex for this text excludes nothing.
        }
    }

    return false;
}

std::set<juce::int64> TagMatcher::getTagHashesForPath (const TagKeywords& keywords, const juce::String& path, const juce::String& stopFolder, bool useRegex)
{
    const auto separator = juce::File::getSeparatorChar();
    std::set<juce::int64> result;

    const auto fileName = lastPathComponent (path, separator);
    const auto fileHashes = useRegex ? matchWords (keywords, fileName) : matchKeywords (keywords, fileName, true);
    result.insert (fileHashes.begin(), fileHashes.end());

    // The reference points into the cache, which the next call may rebuild, so its hashes are
    // copied into the result at once.
    const auto& folderHashes = getFolderHashes (keywords, parentPath (path, separator), stopFolder, useRegex);
    result.insert (folderHashes.begin(), folderHashes.end());
    return result;
}

const std::vector<juce::int64>& TagMatcher::getFolderHashes (const TagKeywords& keywords, const juce::String& firstFolder,
                                                             const juce::String& stopFolder, bool useRegex)
{
    auto& cached = lastFolder;

    // All five values have to agree: a new keyword, the other mode or another stop folder can each
    // change the hashes of the same folder.
    if (cached.valid && cached.keywordChanges == keywords.getChangeCount() && cached.useRegex == useRegex
        && cached.folder == firstFolder && cached.stopFolder == stopFolder)
        return cached.hashes;

    const auto separator = juce::File::getSeparatorChar();
    // Stays false until the list is complete, so an exception halfway cannot leave a partial list
    // to be used as a hit.
    cached.valid = false;
    cached.hashes.clear();
    auto folder = firstFolder;

    // The stop folder's own name is not matched: from "/a/Drums/Kicks" with the stop folder "/a",
    // the names are "Kicks" and then "Drums".
    while (folder != stopFolder)
    {
        const auto folderName = lastPathComponent (folder, separator);

        for (auto hash : useRegex ? matchWords (keywords, folderName) : matchKeywords (keywords, folderName, false))
            appendUnique (cached.hashes, hash);

        // A stop folder that is no ancestor ends the walk at the top of the path.
        const auto parent = parentPath (folder, separator);

        if (parent == folder)
            break;

        folder = parent;
    }

    cached.folder = firstFolder;
    cached.stopFolder = stopFolder;
    cached.useRegex = useRegex;
    cached.keywordChanges = keywords.getChangeCount();
    cached.valid = true;
    return cached.hashes;
}

// The automaton reports keywords anywhere in the lower-case UTF-8 bytes, even in the middle of a
// word, so each hit then has to pass its tag's exclusion patterns and a test for a word start. The
// original text is kept beside the lower-case one because only it shows camel case.
std::vector<juce::int64> TagMatcher::matchKeywords (const TagKeywords& keywords, const juce::String& text, bool isFileName)
{
    const auto lower = text.toLowerCase();
    const auto lowerBytes = toUtf8 (lower);
    const auto textPoints = codePoints (text);
    const auto lowerPoints = codePoints (lower);

    std::vector<juce::int64> result;
    std::map<juce::int64, bool> exclusionOfHash;

    for (auto& emit : automaton.parseText (lowerBytes))
    {
        const auto keyword = keywords.getKeywords().find (emit.keyword);

        if (keyword == keywords.getKeywords().end())
            continue;

        const auto hash = keyword->second;

        if (! keywords.hasExcludes (hash))
            continue;

        // Several keywords can lead to one tag, so the verdict is kept per hash and the patterns
        // run once for each name.
        auto exclusion = exclusionOfHash.find (hash);

        if (exclusion == exclusionOfHash.end())
            exclusion = exclusionOfHash.emplace (hash, isExcluded (hash, lowerBytes)).first;

        if (exclusion->second)
            continue;

        if (! emit.keyword.empty())
        {
            // Only the keyword's first occurrence decides whether it starts a word.
            const auto p = lower.indexOf (juce::String::fromUTF8 (emit.keyword.data(), (int) emit.keyword.size()));

            // A keyword at position 0 starts a word by itself, and there is no character before it
            // to look at.
            if (p > 0 && (size_t) p < textPoints.size() && (size_t) p < lowerPoints.size())
            {
                // In "MyKick", "kick" is at 2: 'K' is a capital after a small 'y', so it passes.
                // In "Sidekick" and "SIDEKICK" there is no such change and a letter stands before
                // it, so it is dropped. In "808kick" the '8' is no letter, so it passes.
                const auto camelCaseStart = textPoints[(size_t) p] != lowerPoints[(size_t) p]
                                            && textPoints[(size_t) p - 1] == lowerPoints[(size_t) p - 1];

                if (! camelCaseStart && isLetter (lowerPoints[(size_t) p - 1]))
                    continue;
            }
        }

        appendUnique (result, hash);
    }

    // Only a file name gets this second try; a folder name without a hit adds nothing.
    if (result.empty() && isFileName)
        return matchWords (keywords, text);

    return result;
}

// A word has to equal a keyword as a whole, and the exclusion patterns are not consulted here.
std::vector<juce::int64> TagMatcher::matchWords (const TagKeywords& keywords, const juce::String& text) const
{
    std::vector<juce::int64> result;

    for (auto& word : splitWords (text))
    {
        const auto found = keywords.getKeywords().find (toUtf8 (word.toLowerCase()));

        if (found != keywords.getKeywords().end() && found->second != 0)
            appendUnique (result, found->second);
    }

    return result;
}

} // namespace vexa
