#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <unordered_map>
#include <vector>

namespace vexa
{

class LocationFilterState;

// What the rows of the libraries page ask of the location filter, read in one
// pass after each change of its node and kept until the next: every row asks
// on every change, and each question alone walks the whole node. The answers
// are the filter's own. Message thread.
class LibraryInclusion : private juce::ValueTree::Listener
{
public:
    explicit LibraryInclusion (LocationFilterState& filter);
    ~LibraryInclusion() override;

    const std::vector<int>& getIncludedSourceIds();
    bool isLibraryIncluded (int sourceId);
    bool isPackFilterActive();

private:
    void readIfChanged();
    void read();
    void changed() { valid = false; }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { changed(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { changed(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { changed(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { changed(); }
    void valueTreeRedirected (juce::ValueTree&) override { changed(); }

    LocationFilterState& filter;
    juce::ValueTree node;
    bool valid = false;
    bool packSelected = false;
    std::vector<int> included;
    // The first entry of each source id, as the filter finds it.
    std::unordered_map<int, bool> entries;

    JUCE_DECLARE_NON_COPYABLE (LibraryInclusion)
};

} // namespace vexa
