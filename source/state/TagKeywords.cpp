/*
 * Holds the tables that lead from words to tag hashes, with static helpers that split text into
 * words and name musical keys. Keywords are lower-cased on entry and on lookup, so their case does
 * not matter. Table changes raise a counter that dates whatever a reader derived from them.
 */
#include "state/TagKeywords.h"

#include <regex>

namespace vexa
{

namespace
{
    std::string keyOf (const juce::String& keyword)
    {
        return keyword.toLowerCase().toStdString();
    }

    const std::regex& wordExpression()
    {
        static const std::regex expression (TagKeywords::wordPattern, std::regex::ECMAScript);
        return expression;
    }
}

void TagKeywords::addKeyword (const juce::String& keyword, juce::int64 tagHash)
{
    const auto key = keyOf (keyword);

    // The first hash given for a keyword stays; a later one is ignored and leaves the count alone.
    if (keywords.find (key) != keywords.end())
        return;

    // This keyword goes into the table, so getTagHash finds it, but not into the list that paths
    // are searched for.
    if (key != unmatchedKeyword)
        searchedKeywords.push_back (key);

    keywords.emplace (key, tagHash);
    ++changeCount;
}

void TagKeywords::removeKeyword (const juce::String& keyword)
{
    // The keyword stays in searchedKeywords, so a reader must still look up each hit in the table.
    if (keywords.erase (keyOf (keyword)) > 0)
        ++changeCount;
}

juce::int64 TagKeywords::getTagHash (const juce::String& keyword) const
{
    const auto found = keywords.find (keyOf (keyword));
    return found != keywords.end() ? found->second : 0;
}

void TagKeywords::clearKeywords()
{
    keywords.clear();
    ++changeCount;
}

void TagKeywords::addExcludes (juce::int64 tagHash, const juce::StringArray& patterns)
{
    if (excludes.find (tagHash) != excludes.end())
        return;

    excludes.emplace (tagHash, patterns);
    ++changeCount;
}

bool TagKeywords::hasExcludes (juce::int64 tagHash) const
{
    return excludes.find (tagHash) != excludes.end();
}

juce::StringArray TagKeywords::splitWords (const juce::String& text)
{
    const auto bytes = text.toStdString();
    juce::StringArray words;
    juce::String pending;

    for (auto it = std::sregex_iterator (bytes.begin(), bytes.end(), wordExpression()); it != std::sregex_iterator(); ++it)
    {
        const auto token = juce::String (it->str());

        // Single letters collect in pending until a longer token or the end flushes them: "a b
        // kick" gives "ab" and "kick".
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

    if (pending.isNotEmpty())
        words.add (pending);

    return words;
}

const juce::String& TagKeywords::getKeyName (int keyIndex)
{
    static const juce::StringArray names = []
    {
        juce::StringArray table { "No Key" };

        // Three entries per note after "No Key" make 1 + 12 * 3 = 37; index 5, for example, is "C#
        // maj".
        for (auto* note : { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" })
        {
            table.add (note);
            table.add (juce::String (note) + " maj");
            table.add (juce::String (note) + " min");
        }

        return table;
    }();

    static const juce::String none;
    return juce::isPositiveAndBelow (keyIndex, names.size()) ? names.getReference (keyIndex) : none;
}

} // namespace vexa
