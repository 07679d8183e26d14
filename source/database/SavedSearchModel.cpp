/*
 * Holds the saved searches in a vector, read by list index but changed by row id. An update or
 * removal that finds no entry returns before the change message, which JUCE delivers later from
 * the message loop, so listeners should read the list anew.
 */
#include "database/SavedSearchModel.h"

#include <algorithm>

namespace vexa
{

SavedSearchEntry SavedSearchModel::getSearch (int index) const
{
    if (index < 0 || index >= getNumSearches())
        return {};

    return entries[(size_t) index];
}

void SavedSearchModel::addSearch (int id, const juce::String& name, const juce::String& searchXml, const juce::String& locationXml)
{
    entries.push_back ({ id, name, searchXml, locationXml });
    sendChangeMessage();
}

void SavedSearchModel::updateSearch (const SavedSearchEntry& entry)
{
    auto found = std::find_if (entries.begin(), entries.end(), [&] (const auto& e) { return e.id == entry.id; });

    if (found == entries.end())
        return;

    found->name = entry.name;
    found->searchStateXml = entry.searchStateXml;
    found->locationStateXml = entry.locationStateXml;
    sendChangeMessage();
}

void SavedSearchModel::removeSearch (int id)
{
    auto found = std::find_if (entries.begin(), entries.end(), [id] (const auto& e) { return e.id == id; });

    if (found == entries.end())
        return;

    // Later entries move down one place, so a list index taken before may now name another search.
    entries.erase (found);
    sendChangeMessage();
}

void SavedSearchModel::clear()
{
    entries.clear();
}

} // namespace vexa
