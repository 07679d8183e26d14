/*
 * Filters the model's tags by the option flags, the tag type and a list of excluded tags, then
 * matches the typed text against those left. Word by word, the text is tried again from each blank
 * on, and the position reached ranks the results. Nothing is kept between calls.
 */
#include "indexing/TagSearch.h"

#include <algorithm>
#include <set>

namespace vexa
{

namespace
{
    // Any non-zero value in the byte counts as set: wordWise, 0x10000, is byte 2.
    bool flagSet (std::uint64_t options, int byte) { return ((options >> (8 * byte)) & 0xff) != 0; }

    // The first n code points of the name, n being the text's length, equal the text ignoring case.
    bool startsWithIgnoringCase (const juce::String& name, const juce::String& text)
    {
        return name.length() >= text.length() && name.substring (0, text.length()).equalsIgnoreCase (text);
    }
}

std::vector<TagSearchResult> TagSearch::searchTagsByText (const TagsModel& model, const juce::String& text,
                                                          const std::vector<TagNode::Ptr>& excluded, std::uint64_t options)
{
    std::set<int> excludedIds;

    for (const auto& tag : excluded)
        if (tag != nullptr)
            excludedIds.insert (tag->getId());

    const auto samplesOnly = flagSet (options, 0);
    const auto leavesOnly = flagSet (options, 1);
    const auto byWords = flagSet (options, 2);
    const auto byAlternatives = flagSet (options, 3);
    const auto type = (int) (std::uint32_t) (options >> 32);

    std::vector<TagNode::Ptr> passing;

    for (const auto& tag : model.getAllTags())
    {
        if (samplesOnly && ! tag->hasSamples())
            continue;

        // A tag with an id above 9999 passes even when it has children.
        if (leavesOnly && ! (tag->getChildren().empty() || tag->getId() > 9999))
            continue;

        if (excludedIds.count (tag->getId()) != 0)
            continue;

        if (type != TagsModel::anyType && type != (int) tag->getType())
            continue;

        passing.push_back (tag);
    }

    std::vector<TagSearchResult> results;

    const auto matchAll = [&] (const juce::String& t, int position)
    {
        for (const auto& tag : passing)
        {
            // The tag's own name needs only to begin with the text, while an alternative name has
            // to equal it. Alternatives are tried only when the own name failed, but each one that
            // matches adds its own result.
            if (startsWithIgnoringCase (tag->getName(), t))
            {
                results.push_back ({ tag, position, {} });
            }
            else if (byAlternatives)
            {
                for (const auto& name : tag->getNames())
                    if (name.equalsIgnoreCase (t))
                        results.push_back ({ tag, position, name });
            }
        }
    };

    if (text.isEmpty())
    {
        for (const auto& tag : passing)
            results.push_back ({ tag, 0, {} });
    }
    else if (! byWords)
    {
        matchAll (text, 0);
    }
    else
    {
        auto remainder = text;
        int position = 0;

        // "deep kick" is tried whole at position 0, then "kick" at position 4. A tag that matches
        // at two positions is listed twice.
        while (remainder.isNotEmpty())
        {
            matchAll (remainder, position);
            const auto blank = remainder.indexOfChar (' ');

            if (blank < 0)
                break;

            position += blank;
            remainder = remainder.substring (blank + 1);
        }
    }

    // Earlier positions come first, then names by a case-sensitive comparison; the stable sort
    // keeps the model's order among equals.
    std::stable_sort (results.begin(), results.end(), [] (const TagSearchResult& a, const TagSearchResult& b)
    {
        if (a.position != b.position)
            return a.position < b.position;

        return a.tag->getName().compare (b.tag->getName()) < 0;
    });

    return results;
}

} // namespace vexa
