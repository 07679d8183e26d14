#pragma once

#include "state/LocationFilterState.h"
#include "state/SearchFilterState.h"
#include "state/TagsModel.h"

#include <juce_events/juce_events.h>

#include <map>
#include <unordered_map>

namespace vexa
{

// Counts, for one plug-in instance, which tags, genres, labels, typed words
// and location filters its searches use; a search counts once it has rested
// for half a second. Given as JSON with the instance's shut-down event.
// Message thread only.
class SearchMetrics : private juce::ChangeListener,
                      private juce::Timer
{
public:
    explicit SearchMetrics (TagsModel& tagsToUse);
    ~SearchMetrics() override;

    // Follows the instance's filters from now on; the states must outlive this or a detach.
    void attachToModel (SearchFilterState& search, LocationFilterState& location);
    void detach();

    // Each is an object of names and counts, or null when nothing was counted.
    juce::var tagMetricsJson() const;
    juce::var genreMetricsJson() const;
    juce::var labelMetricsJson() const;
    juce::var textMetricsJson() const;
    juce::var otherMetricsJson() const;
    // The five under their names.
    juce::var toJson() const;

    // Searches counted so far, and whether one is resting now.
    int getCountedSearches() const noexcept { return countedSearches; }
    bool isWaiting() const { return isTimerRunning(); }

    static constexpr int restMs = 500;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    juce::var namesOf (const std::unordered_map<int, int>& counts) const;

    TagsModel& tags;
    SearchFilterState* search = nullptr;
    LocationFilterState* location = nullptr;
    std::unordered_map<int, int> standardTags, genres, labels;
    std::map<juce::String, int> words;
    int favouritesUses = 0, foldersUses = 0, librariesUses = 0, purchasesUses = 0;
    int countedSearches = 0;

    JUCE_DECLARE_NON_COPYABLE (SearchMetrics)
};

} // namespace vexa
