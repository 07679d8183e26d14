#pragma once

namespace vexa
{

// What happened to which library source; a source id of allSources means
// every source may have changed.
struct SourceActionDetails
{
    enum Action : int
    {
        Added = 0,
        Removed = 1,
        ContentsChanged = 2,
        StatusChanged = 3
    };

    static constexpr int allSources = -1;

    int sourceId = allSources;
    int action = Added;

    bool operator== (const SourceActionDetails& other) const noexcept
    {
        return sourceId == other.sourceId && action == other.action;
    }
};

} // namespace vexa
