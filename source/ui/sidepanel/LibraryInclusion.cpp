/*
 * Caches the location filter's answers by listening to its value tree node. A change merely clears
 * valid; the public questions go through readIfChanged(), so a burst of changes costs one read()
 * at the next question. That read fills the included list, the entries map and the pack flag
 * together, which keeps the three consistent.
 */
#include "ui/sidepanel/LibraryInclusion.h"

#include "state/LocationFilterState.h"

namespace vexa
{

LibraryInclusion::LibraryInclusion (LocationFilterState& filterToRead)
    : filter (filterToRead),
      node (filterToRead.getState())
{
    node.addListener (this);
}

LibraryInclusion::~LibraryInclusion()
{
    node.removeListener (this);
}

void LibraryInclusion::readIfChanged()
{
    // The filter's node may have been swapped for another one (a restored
    // state): follow it.
    if (node != filter.getState())
    {
        node.removeListener (this);
        node = filter.getState();
        node.addListener (this);
        // The listener was taken off before the assignment, so no redirect callback clears the
        // flag; it has to be done here.
        valid = false;
    }

    if (! valid)
        read();
}

void LibraryInclusion::read()
{
    using Ids = LocationFilterState::Ids;
    included.clear();
    entries.clear();
    packSelected = false;
    int packId = 0;

    for (const auto& child : node)
    {
        if (child.hasType (Ids::LOCATION_FILTER_PACK) && ! packSelected)
        {
            packSelected = true;
            packId = child.getProperty (Ids::sourceId, 0);
        }

        if (child.hasProperty (Ids::sourceId))
            entries.emplace ((int) child.getProperty (Ids::sourceId), (bool) child.getProperty (Ids::sourceIncluded));

        if (child.hasType (Ids::LOCATION_FILTER_LIBRARY) && (bool) child.getProperty (Ids::sourceIncluded))
            included.push_back (child.getProperty (Ids::sourceId));
    }

    // A selected pack replaces the whole list: libraries 3 and 5 included beside pack 9 give { 9
    // }. entries keeps the libraries' own flags, so isLibraryIncluded() still answers true for 3.
    if (packSelected)
        included = { packId };

    valid = true;
}

// The reference is to the cached list, which a later read() rewrites in place.
const std::vector<int>& LibraryInclusion::getIncludedSourceIds()
{
    readIfChanged();
    return included;
}

bool LibraryInclusion::isLibraryIncluded (int sourceId)
{
    readIfChanged();

    if (const auto found = entries.find (sourceId); found != entries.end())
        return found->second;

    // The filter mends its entries when one is missing.
    return filter.isLibraryIncluded (sourceId);
}

bool LibraryInclusion::isPackFilterActive()
{
    readIfChanged();
    return packSelected;
}

} // namespace vexa
