/*
 * Counts which filters are used in searches and reports the counts as JSON. A change in either
 * attached filter state starts a timer, and when it fires the filters set at that moment are
 * counted as one search. The JSON methods only read the counters, so asking twice gives the same
 * numbers. The attached states are not owned and must outlive the attachment, which detach or the
 * destructor ends.
 */
#include "online/SearchMetrics.h"

namespace vexa
{

SearchMetrics::SearchMetrics (TagsModel& tagsToUse)
    : tags (tagsToUse)
{
}

SearchMetrics::~SearchMetrics()
{
    detach();
}

void SearchMetrics::attachToModel (SearchFilterState& searchToUse, LocationFilterState& locationToUse)
{
    // Drops earlier registrations first, so attaching again leaves no listener on the old states.
    detach();
    search = &searchToUse;
    location = &locationToUse;
    search->addChangeListener (this);
    location->addChangeListener (this);
}

void SearchMetrics::detach()
{
    stopTimer();

    if (search != nullptr)
        search->removeChangeListener (this);

    if (location != nullptr)
        location->removeChangeListener (this);

    search = nullptr;
    location = nullptr;
}

void SearchMetrics::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (search == nullptr || location == nullptr || search->searchText.get().isNotEmpty())
        return;

    const bool filtering = ! search->getTags (SearchFilterState::allTagKinds).empty() || search->onlyShowFavouriteSounds.get()
                           || location->isFiltering();

    // Starting a running timer restarts its countdown, so two tags picked within restMs are
    // counted together as one search.
    if (filtering)
        startTimer (restMs);
}

void SearchMetrics::timerCallback()
{
    // A JUCE timer repeats until stopped, and one rest must count once.
    stopTimer();

    if (search == nullptr || location == nullptr)
        return;

    ++countedSearches;

    for (const auto& tag : search->getTags (SearchFilterState::allTagKinds))
    {
        switch (tag->getType())
        {
            case TagNode::standardTag:
                ++standardTags[tag->getId()];
                break;
            case TagNode::genreTag:
                ++genres[tag->getId()];
                break;
            case TagNode::labelTag:
                ++labels[tag->getId()];
                break;
            case TagNode::textTag:
                // Text tags are counted by their word, so their report needs no lookup by id.
                ++words[tag->getName()];
                break;
            default:
                break;
        }
    }

    if (search->onlyShowFavouriteSounds.get())
        ++favouritesUses;

    if (location->isFiltering())
    {
        // Exactly one of the three counters rises: a pack filter wins over a folder filter, and
        // any other location filter counts as a library.
        if (location->isPackFilterActive())
            ++purchasesUses;
        else if (location->isFolderFilterActive())
            ++foldersUses;
        else
            ++librariesUses;
    }
}

juce::var SearchMetrics::namesOf (const std::unordered_map<int, int>& counts) const
{
    auto object = std::make_unique<juce::DynamicObject>();

    // A tag deleted meanwhile has no name to report.
    for (const auto& [id, count] : counts)
        if (const auto tag = tags.getTagById (id))
            object->setProperty (tag->getName(), count);

    // With no names the result is a void var and the object is freed here; otherwise release
    // passes it to the var, which keeps it by reference count.
    return object->getProperties().isEmpty() ? juce::var() : juce::var (object.release());
}

juce::var SearchMetrics::tagMetricsJson() const
{
    return namesOf (standardTags);
}

juce::var SearchMetrics::genreMetricsJson() const
{
    return namesOf (genres);
}

juce::var SearchMetrics::labelMetricsJson() const
{
    return namesOf (labels);
}

juce::var SearchMetrics::textMetricsJson() const
{
    if (words.empty())
        return {};

    auto object = std::make_unique<juce::DynamicObject>();

    for (const auto& [word, count] : words)
        object->setProperty (word, count);

    return juce::var (object.release());
}

juce::var SearchMetrics::otherMetricsJson() const
{
    auto object = std::make_unique<juce::DynamicObject>();

    // Unused filters are left out: 3 uses of Favourites and none of the others give a single
    // property.
    for (const auto& [name, count] : { std::pair { "Favourites", favouritesUses }, std::pair { "Libraries", librariesUses },
                                       std::pair { "Folders", foldersUses }, std::pair { "Purchases", purchasesUses } })
        if (count > 0)
            object->setProperty (name, count);

    return object->getProperties().isEmpty() ? juce::var() : juce::var (object.release());
}

// The five keys are set every time; a group without counts has a void value.
juce::var SearchMetrics::toJson() const
{
    auto metrics = std::make_unique<juce::DynamicObject>();
    metrics->setProperty ("tagMetrics", tagMetricsJson());
    metrics->setProperty ("genreMetrics", genreMetricsJson());
    metrics->setProperty ("labelMetrics", labelMetricsJson());
    metrics->setProperty ("textMetrics", textMetricsJson());
    metrics->setProperty ("otherMetrics", otherMetricsJson());
    return juce::var (metrics.release());
}

} // namespace vexa
