/*
 * Tests whether a query is empty or narrows the result in a single way, and strips search text.
 * The tests only read the fields, and paging and sort order play no part in them.
 */
#include "state/SearchQuery.h"

#include "state/TagNode.h"

namespace vexa
{

namespace
{
    constexpr const char* removedCharacters = "\"'?*<>=!$^\\./:";
}

bool SearchQuery::isEmpty() const
{
    return text.isEmpty() && textTags.empty() && tags.empty() && ! favouritesOnly && loopMode == allSamples
        && ! locationFiltered && folderIds.isEmpty() && ! multiSelectionOnly && keyTags.empty() && ! recentOnly
        && ! hideDuplicates && ! notDownloadedOnly && ! notLoggedIn;
}

bool SearchQuery::isSingleTagOnly() const
{
    // The size test comes first because front() on an empty list is undefined; a null tag or the
    // untagged id does not count.
    return tags.size() == 1 && tags.front() != nullptr && tags.front()->getId() != TagNode::untaggedId
        && text.isEmpty() && textTags.empty() && ! favouritesOnly && loopMode == allSamples && ! locationFiltered
        && folderIds.isEmpty() && ! multiSelectionOnly && keyTags.empty();
}

bool SearchQuery::isPackOnly() const
{
    return locationFiltered && packFiltered && text.isEmpty() && textTags.empty() && tags.empty() && ! favouritesOnly
        && loopMode == allSamples && folderIds.isEmpty() && ! multiSelectionOnly && keyTags.empty();
}

bool SearchQuery::isLocationOnly() const
{
    // Every pack-only query passes here too, as its conditions include all of these.
    return locationFiltered && text.isEmpty() && textTags.empty() && tags.empty() && ! favouritesOnly
        && loopMode == allSamples && ! multiSelectionOnly && keyTags.empty();
}

juce::String SearchQuery::cleanText (const juce::String& searchText)
{
    // Characters are dropped without a space in their place: kick/808.wav becomes kick808wav.
    return searchText.removeCharacters (removedCharacters);
}

} // namespace vexa
