/*
 * Finds the tags that a path suggests. The file name and then each folder above it, up to a stop
 * folder, go either to the keyword search or to the word split, and the hashes gather in one set.
 * The keyword search runs an automaton over lower-cased text, then filters its hits by the keyword
 * table, the exclusion patterns and a word-start test. Keywords are added to the automaton but not
 * taken out here, so the table decides which hits still count.
 */
#include "state/TagMatcher.h"

#include <algorithm>
#include <map>

namespace vexa
{

namespace
{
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
        // U+0142 has the low byte 0x42, 'B', and counts as a letter; U+00E9 has 0xe9 and does not.
        const auto b = (unsigned) c & 0xffu;
        return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    }

    const std::regex& wordExpression()
    {
        static const std::regex expression (TagMatcher::wordPattern, std::regex::ECMAScript);
        return expression;
    }

    juce::String lastPathComponent (const juce::String& path, juce::juce_wchar separator)
    {
        const auto index = path.lastIndexOfChar (separator);
        return index < 0 ? path : path.substring (index + 1);
    }

    // Repeated calls reach a fixed point, which getTagHashesForPath uses to end its walk: with '/'
    // as separator, "/a/b" gives "/a", then "/", then "/" again. A path without a separator
    // returns itself.
    juce::String parentPath (const juce::String& path, juce::juce_wchar separator)
    {
        const auto index = path.lastIndexOfChar (separator);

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

TagMatcher::TagMatcher() = default;

void TagMatcher::addKeyword (const juce::String& keyword, juce::int64 tagHash)
{
    const auto key = toUtf8 (keyword.toLowerCase());

    if (keywords.find (key) != keywords.end())
        return;

    // The unmatched keyword stays out of the automaton, so only whole-word lookups in the table
    // can find it.
    if (key != unmatchedKeyword)
        automaton.addKeyword (key);

    keywords.emplace (key, tagHash);
}

void TagMatcher::removeKeyword (const juce::String& keyword)
{
    keywords.erase (toUtf8 (keyword.toLowerCase()));
}

juce::int64 TagMatcher::getTagHash (const juce::String& keyword) const
{
    const auto found = keywords.find (toUtf8 (keyword.toLowerCase()));
    return found != keywords.end() ? found->second : 0;
}

void TagMatcher::clearKeywords()
{
    keywords.clear();
}

void TagMatcher::addExcludes (juce::int64 tagHash, const juce::StringArray& patterns)
{
    if (excludes.find (tagHash) != excludes.end())
        return;

    std::vector<Exclude> compiled;

    for (auto& pattern : patterns)
    {
        // The regex constructor throws on a malformed pattern; catching it per pattern keeps the
        // remaining ones of the same tag.
        try
        {
            compiled.push_back ({ toUtf8 (pattern), std::regex (toUtf8 (pattern), std::regex::ECMAScript) });
        }
        catch (const std::regex_error& e)
        {
            log->log ("TagMatcher:: Skipping invalid exclude pattern \"" + pattern + "\": " + e.what());
        }
    }

    // The list is stored even when it is empty, and that matters: matchKeywords passes over a hash
    // that has no entry here.
    excludes.emplace (tagHash, std::move (compiled));
}

bool TagMatcher::hasExcludes (juce::int64 tagHash) const
{
    return excludes.find (tagHash) != excludes.end();
}

// The hash must have a list already, since at() throws otherwise; matchKeywords checks hasExcludes
// first.
bool TagMatcher::isExcluded (juce::int64 tagHash, const std::string& lowerText) const
{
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

// With '/' as separator, "/lib/Drums/Kick.wav" and the stop folder "/lib" search "Kick.wav" and
// then "Drums"; the stop folder's own name is not searched. Folders are compared as plain text, so
// the stop folder must be spelled exactly as the path spells it.
std::set<juce::int64> TagMatcher::getTagHashesForPath (const juce::String& path, const juce::String& stopFolder, bool useRegex)
{
    const auto separator = juce::File::getSeparatorChar();
    std::set<juce::int64> result;

    const auto fileName = lastPathComponent (path, separator);
    const auto fileHashes = useRegex ? matchWords (fileName) : matchKeywords (fileName, true);
    result.insert (fileHashes.begin(), fileHashes.end());

    auto folder = parentPath (path, separator);

    while (folder != stopFolder)
    {
        const auto folderName = lastPathComponent (folder, separator);
        const auto folderHashes = useRegex ? matchWords (folderName) : matchKeywords (folderName, false);
        result.insert (folderHashes.begin(), folderHashes.end());

        // A stop folder that is no ancestor ends the walk at the top of the path.
        const auto parent = parentPath (folder, separator);

        if (parent == folder)
            break;

        folder = parent;
    }

    return result;
}

std::vector<juce::int64> TagMatcher::matchKeywords (const juce::String& text, bool isFileName)
{
    const auto lower = text.toLowerCase();
    const auto lowerBytes = toUtf8 (lower);
    // The word-start test indexes by character, so it needs code points; byte offsets would drift
    // after the first non-ASCII character.
    const auto textPoints = codePoints (text);
    const auto lowerPoints = codePoints (lower);

    std::vector<juce::int64> result;
    // Remembers the verdict per hash, as several keywords can lead to the same tag and the
    // patterns need to run only once for this text.
    std::map<juce::int64, bool> exclusionOfHash;

    for (auto& emit : automaton.parseText (lowerBytes))
    {
        const auto keyword = keywords.find (emit.keyword);

        // The automaton still reports keywords that were removed from the table; such hits end
        // here.
        if (keyword == keywords.end())
            continue;

        const auto hash = keyword->second;

        if (! hasExcludes (hash))
            continue;

        auto exclusion = exclusionOfHash.find (hash);

        if (exclusion == exclusionOfHash.end())
            exclusion = exclusionOfHash.emplace (hash, isExcluded (hash, lowerBytes)).first;

        if (exclusion->second)
            continue;

        if (! emit.keyword.empty())
        {
            // Only the keyword's first occurrence decides whether it starts a word.
            const auto p = lower.indexOf (juce::String::fromUTF8 (emit.keyword.data(), (int) emit.keyword.size()));

            if (p > 0 && (size_t) p < textPoints.size() && (size_t) p < lowerPoints.size())
            {
                // A hit inside a word counts only where the case turns from lower to upper. For
                // "kick", "SubKick" passes at index 3 because 'K' follows 'b'; "sidekick" and
                // "SUBKICK" fail, as a letter precedes the hit without such a turn. A hit at index
                // 0 skips this test.
                const auto camelCaseStart = textPoints[(size_t) p] != lowerPoints[(size_t) p]
                                            && textPoints[(size_t) p - 1] == lowerPoints[(size_t) p - 1];

                if (! camelCaseStart && isLetter (lowerPoints[(size_t) p - 1]))
                    continue;
            }
        }

        appendUnique (result, hash);
    }

    // Only a file name falls back to whole words; a folder name without hits adds nothing.
    if (result.empty() && isFileName)
        return matchWords (text);

    return result;
}

std::vector<juce::int64> TagMatcher::matchWords (const juce::String& text) const
{
    std::vector<juce::int64> result;

    for (auto& word : splitWords (text))
    {
        const auto found = keywords.find (toUtf8 (word.toLowerCase()));

        // Hash 0 is what getTagHash returns for an unknown keyword, so it is not passed on as a
        // tag.
        if (found != keywords.end() && found->second != 0)
            appendUnique (result, found->second);
    }

    return result;
}

juce::StringArray TagMatcher::splitWords (const juce::String& text)
{
    const auto bytes = toUtf8 (text);
    juce::StringArray words;
    juce::String pending;

    // Upper-case runs stop before a capitalised word: "DJKick" gives "DJ" and "Kick". Digits,
    // punctuation and non-ASCII bytes match nothing and so only separate words.
    for (auto it = std::sregex_iterator (bytes.begin(), bytes.end(), wordExpression()); it != std::sregex_iterator(); ++it)
    {
        const auto token = juce::String (it->str());

        if (pending.isNotEmpty() && token.length() == 1)
        {
            pending += token;
            continue;
        }

        if (pending.isNotEmpty())
        {
            words.add (pending);
            pending.clear();
        }

        if (token.length() < 2)
            pending = token;
        else
            words.add (token);
    }

    // Letters still pending at the end of the text form the last word.
    if (pending.isNotEmpty())
        words.add (pending);

    return words;
}

const juce::String& TagMatcher::getKeyName (int keyIndex)
{
    static const juce::StringArray names = []
    {
        juce::StringArray table { "No Key" };

        for (auto* note : { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" })
        {
            table.add (note);
            table.add (juce::String (note) + " maj");
            table.add (juce::String (note) + " min");
        }

        return table;
    }();

    // Static, so the reference returned for an index out of range stays valid after the call.
    static const juce::String none;
    return juce::isPositiveAndBelow (keyIndex, names.size()) ? names.getReference (keyIndex) : none;
}

} // namespace vexa
