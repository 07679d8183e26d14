#pragma once

#include "ui/browser/TypeAheadDropdown.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace vexa
{

// The search field's list of suggestions: its rows are the four groups, each
// a heading and its entries, in the order libraries, tags, labels, genres;
// it draws the entries and makes the headings. The field owns it and keeps
// the suggestions it reads. Message thread.
class TypeAheadDropdown::AutoCompleteListBoxModel : public juce::ListBoxModel
{
public:
    enum class Kind
    {
        libraryHeading,
        tagHeading,
        library,
        tag
    };

    struct Row
    {
        Kind kind;
        int index = 0;
        const std::vector<TagSuggestion>* group = nullptr;
        int type = 0;
    };

    explicit AutoCompleteListBoxModel (TypeAheadDropdown& field);

    // Whether any row now draws other than before (the list is drawn again only then).
    bool rebuild();

    int getNumRows() override { return (int) rows.size(); }

    const Row* rowAt (int row) const { return juce::isPositiveAndBelow (row, (int) rows.size()) ? &rows[(size_t) row] : nullptr; }

    bool isHeading (int row) const;

    juce::String textFor (const Row& r) const;

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;

    juce::Component* refreshComponentForRow (int row, bool, juce::Component* existing) override;

    void listBoxItemClicked (int row, const juce::MouseEvent&) override { owner.acceptSelectedRow (row, false); }

    juce::String getTooltipForRow (int) override { return TRANS ("Add tags related to your search to refine results"); }

    bool scrolls = false;
    std::array<int, 3> headingRows { -1, -1, -1 };

private:
    TypeAheadDropdown& owner;
    std::vector<Row> rows;
    // What each row drew after the last rebuild, and whether the list scrolled.
    std::vector<juce::String> shownLooks;
    bool shownScrolls = false;
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
};

} // namespace vexa
