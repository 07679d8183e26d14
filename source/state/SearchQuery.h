#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <set>
#include <vector>

namespace vexa
{

class TagNode;

// Everything one search of the sample table asks for: built by the model from
// the filter nodes, the multi-selection and the list's window, turned into SQL
// by the search service. A plain value that lives for one search.
struct SearchQuery
{
    using TagList = std::vector<std::shared_ptr<TagNode>>;

    static constexpr int defaultLimit = 1000;
    static constexpr int recentFilesLimit = 50;

    // Sort columns: the sample table's column ids.
    enum SortColumn
    {
        sortByName = 8,
        sortByKey = 32,
        sortByTypeAndTempo = 64,
        sortByLength = 256,
        sortByFileSize = 512,
        sortByDateAdded = 1024
    };

    enum LoopMode
    {
        allSamples = 0,
        oneShotsOnly = 1,
        loopsOnly = 2
    };

    juce::String text;
    TagList tags;
    TagList textTags;
    TagList keyTags;
    int offset = 0;
    int limit = defaultLimit;
    bool skipCount = false;
    bool favouritesOnly = false;
    bool matchAllTags = false;
    int loopMode = allSamples;
    bool ascending = true;
    int sortColumn = sortByName;
    bool notLoggedIn = false;
    bool locationFiltered = false;
    bool packFiltered = false;
    std::vector<int> sourceIds;
    juce::String folderIds;
    bool multiSelectionOnly = false;
    std::set<int> selectedIds;
    juce::String tempTableName;
    bool keyFilterSuspended = false;
    bool recentOnly = false;
    bool hideDuplicates = false;
    bool notDownloadedOnly = false;

    // No criterion at all; a logged-out user's query is never empty.
    bool isEmpty() const;

    // Exactly one real tag and nothing else that narrows the result.
    bool isSingleTagOnly() const;

    // A store pack and nothing else.
    bool isPackOnly() const;

    // A source restriction (a folder allowed) and nothing else that needs tag rows.
    bool isLocationOnly() const;

    // The search text with the characters that never take part in a search
    // removed: " ' ? * < > = ! $ ^ \ . / :
    static juce::String cleanText (const juce::String& searchText);
};

} // namespace vexa
